/*
 * Archives the current lock into an .az file the operator picks, and restores the lock from such a
 * file, asking every question through the context's Prompter. Archiving writes the file, remembers
 * its folder in the settings and then notes the archiving time on the lock with a checked lock
 * write; a failed write offers a retry. Restoring first checks the archive's version, description
 * and key count and asks for confirmation. It then reloads the lock and writes the archive into it
 * through a LockFileEdit handed to the lock's write. Busy wraps each write so that the hourglass
 * from setBusy is cleared on every way out.
 */
#include "archive/lock_archive.h"

#include "archive/archive_file.h"
#include "core/clock.h"
#include "core/prompter.h"
#include "storage/current_lock.h"
#include "storage/date_formats.h"
#include "storage/lock_entry_edit.h"
#include "storage/lock_history.h"
#include "storage/profile_file.h"
#include "storage/windows_path.h"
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

// Holds setBusy_ by reference, so the context's function must outlive the Busy. set calls it only
// when the state really changes, so an early set(false) before a message box makes the
// destructor's call do nothing.
class Busy {
public:
    explicit Busy(const std::function<void(bool)> &setBusy) : setBusy_(setBusy) { set(true); }
    ~Busy() { set(false); }
    void set(bool on)
    {
        // An empty setBusy is skipped, but on_ still follows the state.
        if (on != on_ && setBusy_)
            setBusy_(on);
        on_ = on;
    }

private:
    const std::function<void(bool)> &setBusy_;
    bool on_ = false;
};

// Only Yes agrees; No, which is the default button, and Cancel both decline.
bool confirmed(Prompter &prompter, const QString &question, Prompter::Icon icon)
{
    return prompter.message(question, Prompter::Buttons::YesNoCancel, icon, Prompter::Answer::No) ==
           Prompter::Answer::Yes;
}

} // namespace

QString ArchiveFolder(const QString &settingsFile)
{
    return PathSetting(IniRead(kSection, QStringLiteral("ZamokArchivAdresar"), settingsFile));
}

QString SuggestedArchiveName(const QString &folder, const QString &popis, const QDateTime &when)
{
    // The folder is joined directly to popis, so it must end with "/" or be empty, e.g. "/arch/" +
    // "Gate" + " " + stamp + ".az".
    return folder + popis + u' ' + FileNameTimeStamp(when) + QStringLiteral(".az");
}

bool ArchiveCurrentLock(LockArchiveContext &context)
{
    // This one instant names the suggested file, goes into the archive and becomes the
    // CasArchivovania entry.
    const QDateTime now = context.clock.now();
    const QString lockFile = context.lock.NazovSuboruZamkov;
    const QString popis = IniRead(kSection, QStringLiteral("Popis"), lockFile);
    const QString suggested = SuggestedArchiveName(ArchiveFolder(context.settingsFile), popis, now);
    // Each failed write offers the same suggested name again. The loop ends when the dialog is
    // cancelled, when a write succeeds, or on any answer but Yes.
    for (;;) {
        const QString chosen = context.prompter.saveFile(suggested, archiveFilter());
        if (chosen.isEmpty())
            return false;
        Busy busy(context.setBusy);
        const FileWriteResult written = WriteArchiveFile(lockFile, context.lock.keys, now, context.workFile, chosen);
        // The hourglass goes off before either message box appears.
        busy.set(false);
        if (written.ok) {
            context.prompter.message(LoadText(1305) + u' ' + quoted(popis) + u' ' + LoadText(1308),
                                     Prompter::Buttons::Ok, Prompter::Icon::Information);
            // The folder is remembered only after a successful write, so the next suggestion
            // starts there.
            IniWrite(kSection, QStringLiteral("ZamokArchivAdresar"), FolderOfFile(chosen), context.settingsFile);
            // Checked like every write of the lock: what another PC changed
            // meanwhile stays, a lock removed there is not made again.
            const KeyList keys = context.lock.keys;
            const LockChangeOperation operation(QStringLiteral("archive"));
            context.lock.write(
                LockEntryEdit(QStringLiteral("CasArchivovania"), DateFormats::formatGeneral(now), context.databaseDir),
                context.databaseDir);
            if (context.lock.keys != keys && context.lockChanged)
                context.lockChanged();
            return true;
        }
        // Yes is the default, so Enter retries. The write's reason sits between CR LF lines.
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
    // The pattern folder + popis + "*.az" opens the dialog on this lock's archives.
    const QString chosen = context.prompter.openFile(
        ArchiveFolder(context.settingsFile) + popis + QStringLiteral("*.az"), archiveFilter());
    if (chosen.isEmpty())
        return false;

    ArchiveContents archive = ReadArchiveFile(chosen);
    // A different version or description does not stop the restore by itself; the operator may go
    // on after the question.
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
    // The restore overwrites the lock as it is now, whoever saved it last;
    // what another PC writes while it is being written is merged in (keys it
    // added stay, a key both changed is asked). A lock removed meanwhile is
    // not made again.
    context.lock.load();
    // load() just above refreshes asRead, so this check sees the lock as it is on disk now.
    if (!context.lock.asRead.from.exists) {
        busy.set(false);
        context.prompter.message(LoadText(1307) + u' ' + quoted(popis) + kCrLf + LoadText(4312), Prompter::Buttons::Ok,
                                 Prompter::Icon::Warning);
        return false;
    }
    // The archive's keys are moved into the edit, so archive is not read after this. A failure
    // reason is stored only when the caller passed a pointer.
    const LockFileEdit restore = [chosen, keys = std::move(archive.keys), now = context.clock.now(),
                                  databaseDir = context.databaseDir](const QString &file, QString *failure) {
        const FileWriteResult restored = RestoreArchiveIntoLockFile(chosen, keys, file, now, databaseDir);
        if (!restored.ok && failure)
            *failure = restored.reason;
        return restored.ok;
    };
    QString failure;
    const LockChangeOperation operation(QStringLiteral("restore"));
    const LockWriteOutcome restored = context.lock.write(restore, context.databaseDir, &failure, true);
    // Cancelled returns silently. Gone shows the same text as a missing lock, and any other
    // outcome shows the edit's failure reason.
    if (restored != LockWriteOutcome::Written) {
        busy.set(false);
        if (restored == LockWriteOutcome::Cancelled)
            return false; // the operator chose to write nothing
        context.prompter.message(LoadText(1307) + u' ' + quoted(popis) + kCrLf +
                                     (restored == LockWriteOutcome::Gone ? LoadText(4312) : failure),
                                 Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    // Called on every successful restore, unlike archiving, because the restore always replaces
    // the lock's keys and details.
    if (context.lockChanged)
        context.lockChanged();
    IniWrite(kSection, QStringLiteral("ZamokArchivAdresar"), FolderOfFile(chosen), context.settingsFile);
    busy.set(false);
    context.prompter.message(LoadText(1305) + u' ' + quoted(popis) + u' ' + LoadText(1306), Prompter::Buttons::Ok,
                             Prompter::Icon::Information);
    return true;
}
