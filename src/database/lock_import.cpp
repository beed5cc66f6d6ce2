#include "database/lock_import.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "database/lock_database.h"
#include "storage/atomic_file.h"
#include "storage/checked_lock_write.h"
#include "storage/lock_file.h"
#include "storage/lock_history.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

const QString kSection = QString::fromLatin1(kLockSection);

// A group file of the largest database seen is a few tens of megabytes; a
// larger file is not one, and parsing it would only cost memory.
constexpr qint64 kMaxImportFileSize = 256 * 1024 * 1024;

// A count as a whole number; 0 for anything else, as the counts of the file's
// shape are read.
qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : 0;
}

// An entry of the folder that takes the name of the lock file: the same name
// in any letter case counts, as the database folders of older installations
// did not tell case apart. Empty when there is none.
QString takenBy(const QString &folder, const QString &fileName)
{
    const QStringList all =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &other : all) {
        if (other.compare(fileName, Qt::CaseInsensitive) == 0)
            return other;
    }
    return QString();
}

// Lines of a new lock file are written as a profile write would leave them.
void addEntry(QString &out, const QString &key, const QString &value)
{
    out += key;
    out += u'=';
    for (QChar c : value)
        out += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    out += QLatin1String("\r\n");
}

} // namespace

QString ImportFileFilter()
{
    return LoadText(1614) + QStringLiteral(" (*.az *.sz *.ZM);;") + LoadText(106) + QStringLiteral(" (*)");
}

bool IsSafeImportName(const QString &name)
{
    if (!IsSafeLevelName(name))
        return false;
    // Control characters, C1 included: the code page keeps the bytes 0x81 to
    // 0x9F it does not define as they are.
    for (QChar c : name) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return false;
    }
    // The lock file keeps the name as "Popis": it must survive the code page.
    if (Windows1250::decode(Windows1250::encode(name)) != name)
        return false;
    return QFile::encodeName(name + QStringLiteral(".ZM")).size() <= NAME_MAX;
}

LockImport::LockImport(AppContext &ctx, ImportHooks hooks) : ctx_(ctx), hooks_(std::move(hooks)) {}

void LockImport::refuseSection(const QString &file, const QString &section, const QString &what)
{
    ctx_.prompter->message(LoadText(1616) + QStringLiteral(" \n") + file + u'\n' + what + QStringLiteral("\n ") +
                           LoadText(1618) + QStringLiteral(" [") + section + u']');
}

bool LockImport::run(const QString &file, const QString &groupFolder)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(file);
    if (::stat(native.constData(), &st) != 0) {
        ctx_.prompter->message(file + u'\n' + ErrorDescription(errno), Buttons::Ok, Icon::Warning);
        return false;
    }
    // A device or a pipe would never end; a huge file is no definition.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxImportFileSize) {
        ctx_.prompter->message(file + u'\n' + LoadText(3802), Buttons::Ok, Icon::Warning);
        return false;
    }
    if (::access(native.constData(), R_OK) != 0) {
        ctx_.prompter->message(file + u'\n' + ErrorDescription(errno), Buttons::Ok, Icon::Warning);
        return false;
    }

    // The file is parsed once for all its sections.
    ProfileBatch source(file);
    const ProfileSectionReader head(file, kSection);
    const qint64 signedLockCount = wholeNumber(head.read(u"PocetZamkov"));
    // The one count whose absolute value is no number.
    if (signedLockCount == LLONG_MIN) {
        refuseSection(file, kSection, LoadText(4200) + QStringLiteral("\nPocetZamkov=") + head.read(u"PocetZamkov"));
        return false;
    }
    const qint64 lockCount = std::abs(signedLockCount);
    const qint64 signedKeyCount = wholeNumber(head.read(u"PocetKlucov"));
    const qint64 keyCount = signedKeyCount == LLONG_MIN ? 1 : std::abs(signedKeyCount);
    if (lockCount == 0 && keyCount == 0) {
        ctx_.prompter->message(file + QStringLiteral("\n ") + LoadText(1615), Buttons::Ok, Icon::Warning);
        return false;
    }
    const QString name = head.read(u"Popis");
    if (name.isEmpty()) {
        refuseSection(file, kSection, LoadText(1617) + QStringLiteral("\nPopis="));
        return false;
    }

    const auto ask = [&](int text) {
        return ctx_.prompter->message(LoadText(text) + QStringLiteral(":\n") + name + u'\n' + LoadText(101),
                                      Buttons::YesNoCancel, Icon::Information, Answer::No) == Answer::Yes;
    };
    const auto success = [&] { ctx_.prompter->message(file + u'\n' + LoadText(1621), Buttons::Ok, Icon::Information); };

    if (lockCount == 0) {
        if (!ask(1622))
            return false;
        if (!ImportLock(kSection, file, groupFolder))
            return false;
        success();
        return true;
    }

    if (!ask(1619))
        return false;
    int error = 0;
    if (!IsSafeImportName(name)) {
        error = -1;
    } else if (!takenBy(groupFolder, name).isEmpty()) {
        error = EEXIST;
    } else if (::mkdir(QFile::encodeName(groupFolder + u'/' + name).constData(), 0777) != 0) {
        error = errno;
    }
    if (error != 0) {
        ctx_.prompter->message(LoadText(1620) + u'\n' + name + u'\n' +
                                   (error < 0 ? LoadText(3800) : ErrorDescription(error)),
                               Buttons::Ok, Icon::Warning);
        return false;
    }
    const QString folder = groupFolder + u'/' + name;
    // A count beyond the sections of the file ends at the first missing one.
    for (qint64 i = 1; i <= lockCount; ++i) {
        if (!ImportLock(QString::number(i), file, folder))
            return false;
    }
    success();
    return true;
}

bool LockImport::ImportLock(const QString &section, const QString &file, const QString &folder)
{
    const ProfileSectionReader source(file, section);
    QString name = source.read(u"Popis");
    // A section without a name (or one beyond the last) would become a file
    // named only by its extension.
    if (name.isEmpty()) {
        refuseSection(file, section, LoadText(1617) + QStringLiteral("\nPopis="));
        return false;
    }
    // Without a valid count the keys cannot be copied; importing the lock
    // without them would lose them silently.
    const QString countText = source.read(u"PocetKlucov");
    bool countOk = false;
    const int n = countText.toInt(&countOk);
    if (!countOk || n < 0 || n > kMaxKeyCount) {
        refuseSection(file, section, LoadText(3801) + QStringLiteral("\nPocetKlucov=") + countText);
        return false;
    }

    QString target;
    QString replaced;      // an entry of the same name in another letter case
    LockFileAsRead asRead; // the lock the operator chose to overwrite, as it was then
    for (;;) {
        if (!IsSafeImportName(name)) {
            ctx_.prompter->message(LoadText(3800) + u'\n' + name, Buttons::Ok, Icon::Warning);
            const auto other = ctx_.prompter->input(LoadText(1611), name);
            if (!other || other->isEmpty())
                return false;
            name = *other;
            continue;
        }
        const QString fileName = name + QStringLiteral(".ZM");
        target = folder + u'/' + fileName;
        const QString existing = takenBy(folder, fileName);
        if (existing.isEmpty())
            break;
        const Answer answer = ctx_.prompter->message(LoadText(1609) + u'\n' + name + u'\n' + LoadText(105),
                                                     Buttons::YesNoCancel, Icon::Question, Answer::No);
        if (answer == Answer::Yes) {
            // The new file replaces the old one in one step, once it is
            // written; an entry of another letter case goes after that. A
            // link holds no lock: it goes first (unlink removes the link
            // itself, never what it points to), so nothing is written through it.
            const QString existingPath = folder + u'/' + existing;
            struct stat st {};
            if (::lstat(QFile::encodeName(existingPath).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
                if (::unlink(QFile::encodeName(existingPath).constData()) != 0) {
                    ctx_.prompter->message(LoadText(1610) + u'\n' + existingPath + u'\n' + ErrorDescription(errno),
                                           Buttons::Ok, Icon::Warning);
                    continue;
                }
            } else if (existing != fileName) {
                replaced = existingPath;
            } else {
                asRead.from = ReadFileFingerprint(existingPath, &asRead.bytes);
            }
            break;
        }
        if (answer == Answer::No) {
            const auto other = ctx_.prompter->input(LoadText(1611), name);
            if (!other || other->isEmpty())
                return false;
            name = *other;
        } else {
            return false;
        }
    }

    if (hooks_.busy)
        hooks_.busy(true);
    QString text;
    text.reserve(64 * 1024);
    text += QLatin1String("[Inicializacia]\r\n");
    addEntry(text, QStringLiteral("VerziaSuboru"), QStringLiteral("Zamok v3.0"));
    addEntry(text, QStringLiteral("PocetKlucov"), QString::number(n));
    addEntry(text, QStringLiteral("Popis"), name);
    addEntry(text, QStringLiteral("CasArchivovania"), QString());
    for (const char *key : {"KontaktnaOsoba", "UmiestnenieZOR", "VerziaZOR", "MenoProgramatoraZOR"})
        addEntry(text, QLatin1String(key), source.read(QString::fromLatin1(key)));
    addEntry(text, QStringLiteral("HlasovaciMod"),
             source.readBool(u"HlasovaciMod", false) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    for (const char *key : {"CasPoslednejZmenyVUdajoch", "CasPoslednejAktualizacie"})
        addEntry(text, QLatin1String(key), source.read(QString::fromLatin1(key)));
    const QString progressHead = LoadText(1612) + QStringLiteral(" \"") + name + QStringLiteral("\":");
    const QString total = u'/' + QString::number(n);
    for (int i = 1; i <= n; ++i) {
        const QString number = QString::number(i);
        if (hooks_.progress)
            hooks_.progress(progressHead + number + total, i, n);
        for (const char *prefix : {"", "_P", "_H", "_PCK", "_PO", "_CB"}) {
            const QString key = QLatin1String(prefix) + number;
            addEntry(text, key, source.read(key));
        }
    }
    // The file appears complete or not at all, so a failed write leaves no
    // half-written lock behind.
    // Checked like every write of a lock: what another PC writes into the
    // lock meanwhile (or a lock it creates under this name) is merged in,
    // never silently replaced.
    const QByteArray bytes = Windows1250::encode(text);
    const LockFileEdit edit = [&bytes, this](const QString &file, QString *why) {
        const FileWriteResult written = ReplaceFileAtomically(file, bytes, ctx_.DatabaseDir);
        if (!written.ok && why)
            *why = written.reason;
        return written.ok;
    };
    QString failure;
    const LockChangeOperation operation(QStringLiteral("import"));
    LockWriteOutcome written = WriteLockChecked(target, asRead, edit, nullptr, ctx_.DatabaseDir, &failure);
    if (written == LockWriteOutcome::Gone) {
        asRead = LockFileAsRead{}; // removed meanwhile: the import makes the lock anew
        written = WriteLockChecked(target, asRead, edit, nullptr, ctx_.DatabaseDir, &failure);
    }
    if (hooks_.busy)
        hooks_.busy(false);
    if (written != LockWriteOutcome::Written) {
        const QString reason = written == LockWriteOutcome::Failed ? failure : LoadText(4321);
        ctx_.prompter->message(LoadText(1613) + u'\n' + target + u'\n' + reason, Buttons::Ok, Icon::Warning);
        return false;
    }
    // unlink removes a link itself, never what it points to, and never a folder.
    if (!replaced.isEmpty() && ::unlink(QFile::encodeName(replaced).constData()) != 0)
        ctx_.prompter->message(LoadText(1610) + u'\n' + replaced + u'\n' + ErrorDescription(errno), Buttons::Ok,
                               Icon::Warning);
    return true;
}
