// Importing a file made elsewhere: whatever the file says, nothing appears
// outside the target folder, and every question is answered without a hang.
#include "core/app_context.h"
#include "core/prompter.h"
#include "database/lock_import.h"
#include "fuzz_target.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Says Yes to every question and cancels every input box.
class AgreeingPrompter : public Prompter {
public:
    Answer message(const QString &, Buttons buttons, Icon, Answer) override
    {
        // A box offering only Ok gets Ok, and every other set of buttons gets Yes; the suggested
        // default answer is ignored.
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    std::optional<QString> input(const QString &, const QString &) override { return std::nullopt; }
    // Both file dialogs give back an empty path.
    QString openFile(const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &) override { return {}; }
};

} // namespace

ZOR_FUZZ_TARGET(lock_import)
{
    // The directory is made anew for each run, so files left by one input cannot be mistaken for
    // another's.
    QTemporaryDir dir;
    const QDir root(dir.path());
    // This also creates DBZamkov, which the walk below allows.
    root.mkpath(QStringLiteral("DBZamkov/Group"));
    const QString importFile = root.filePath(QStringLiteral("import.ZM"));
    {
        QFile f(importFile);
        // The scope closes the file before the import reads it.
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(FuzzBytes(data, size));
    }
    AgreeingPrompter prompter;
    AppContext ctx;
    // The trailing slash lets the names appended below join as paths.
    ctx.AppDir = dir.path() + u'/';
    ctx.SettingsFile = ctx.AppDir + QStringLiteral("ModulZOR.INI");
    ctx.DatabaseDir = ctx.AppDir + QStringLiteral("DBZamkov");
    ctx.prompter = &prompter;
    LockImport(ctx).run(importFile, ctx.DatabaseDir + QStringLiteral("/Group"));

    // Hidden and system entries are walked too, and every subfolder, so nothing the import creates
    // is missed.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QString group = ctx.DatabaseDir + QStringLiteral("/Group");
    while (it.hasNext()) {
        const QString path = it.next();
        // The settings file lies directly in the application folder, so an import that wrote it
        // would fail here too.
        FUZZ_CHECK(path == importFile || path == ctx.DatabaseDir || path == group || path.startsWith(group + u'/'));
    }
}
