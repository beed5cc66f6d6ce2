#include "archive/lock_archive.h"

#include "archive/archive_file.h"
#include "core/clock.h"
#include "core/prompter.h"
#include "storage/current_lock.h"
#include "storage/date_formats.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

namespace {

const QString kSection = QString::fromLatin1(kLockSection);
const QString kCrLf = QStringLiteral("\r\n");

QString archiveFilter()
{
    return LoadText(1310) + QStringLiteral(" (*.az)");
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

class Busy {
public:
    explicit Busy(const std::function<void(bool)> &setBusy) : setBusy_(setBusy) { set(true); }
    ~Busy() { set(false); }
    void set(bool on)
    {
        if (on != on_ && setBusy_)
            setBusy_(on);
        on_ = on;
    }

private:
    const std::function<void(bool)> &setBusy_;
    bool on_ = false;
};

bool confirmed(Prompter &prompter, const QString &question, Prompter::Icon icon)
{
    return prompter.message(question, Prompter::Buttons::YesNoCancel, icon, Prompter::Answer::No) ==
           Prompter::Answer::Yes;
}

} // namespace

QString ArchiveFolder(const QString &settingsFile)
{
    return IniRead(kSection, QStringLiteral("ZamokArchivAdresar"), settingsFile);
}

QString SuggestedArchiveName(const QString &folder, const QString &popis, const QDateTime &when)
{
    return folder + popis + u' ' + FileNameTimeStamp(when) + QStringLiteral(".az");
}

bool ArchiveCurrentLock(LockArchiveContext &context)
{
    const QDateTime now = context.clock.now();
    const QString lockFile = context.lock.NazovSuboruZamkov;
    const QString popis = IniRead(kSection, QStringLiteral("Popis"), lockFile);
    const QString suggested = SuggestedArchiveName(ArchiveFolder(context.settingsFile), popis, now);
    for (;;) {
        const QString chosen = context.prompter.saveFile(suggested, archiveFilter());
        if (chosen.isEmpty())
            return false;
        Busy busy(context.setBusy);
        const FileWriteResult written = WriteArchiveFile(lockFile, context.lock.keys, now, context.workFile, chosen);
        busy.set(false);
        if (written.ok) {
            context.prompter.message(LoadText(1305) + u' ' + quoted(popis) + u' ' + LoadText(1308),
                                     Prompter::Buttons::Ok, Prompter::Icon::Information);
            IniWrite(kSection, QStringLiteral("ZamokArchivAdresar"), FolderOfFile(chosen), context.settingsFile);
            ProfileBatch lockBatch(lockFile, context.databaseDir);
            IniWrite(kSection, QStringLiteral("CasArchivovania"), DateFormats::formatGeneral(now), lockFile);
            return true;
        }
        const Prompter::Answer again = context.prompter.message(
            LoadText(1309) + u' ' + quoted(popis) + kCrLf + written.reason + kCrLf + LoadText(104),
            Prompter::Buttons::YesNoCancel, Prompter::Icon::Warning, Prompter::Answer::Yes);
        if (again != Prompter::Answer::Yes)
            return false;
    }
}

bool RestoreCurrentLock(LockArchiveContext &context)
{
    const QString lockFile = context.lock.NazovSuboruZamkov;
    const QString popis = IniRead(kSection, QStringLiteral("Popis"), lockFile);
    const QString chosen = context.prompter.openFile(
        ArchiveFolder(context.settingsFile) + popis + QStringLiteral("*.az"), archiveFilter());
    if (chosen.isEmpty())
        return false;

    ArchiveContents archive = ReadArchiveFile(chosen);
    if (archive.version != QLatin1StringView(kArchiveVersion) &&
        !confirmed(context.prompter, LoadText(1302), Prompter::Icon::Question))
        return false;
    if (archive.popis != popis &&
        !confirmed(context.prompter,
                   LoadText(1303) + QStringLiteral(" (") + archive.popis + u')' + kCrLf + LoadText(101),
                   Prompter::Icon::Question))
        return false;
    if (!archive.keyCountUsable) {
        // A count no lock can have: restoring it would empty the lock or
        // exhaust memory, so the lock stays as it is.
        context.prompter.message(LoadText(3792) + QStringLiteral(" (") + archive.keyCountText + u')',
                                 Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    if (!confirmed(context.prompter, LoadText(1304) + kCrLf + LoadText(101), Prompter::Icon::Information))
        return false;

    Busy busy(context.setBusy);
    const FileWriteResult restored = RestoreArchiveIntoLockFile(chosen, archive.keys, lockFile, context.clock.now(), context.databaseDir);
    if (!restored.ok) {
        busy.set(false);
        context.prompter.message(LoadText(1307) + u' ' + quoted(popis) + kCrLf + restored.reason, Prompter::Buttons::Ok,
                                 Prompter::Icon::Warning);
        return false;
    }
    context.lock.keys = std::move(archive.keys);
    if (context.lockChanged)
        context.lockChanged();
    IniWrite(kSection, QStringLiteral("ZamokArchivAdresar"), FolderOfFile(chosen), context.settingsFile);
    busy.set(false);
    context.prompter.message(LoadText(1305) + u' ' + quoted(popis) + u' ' + LoadText(1306), Prompter::Buttons::Ok,
                             Prompter::Icon::Information);
    return true;
}
