/*
 * Builds the suggested export name from the archive folder, the lock's popis and a time stamp, and
 * runs the export dialogue: ask for a file, write the Windows-1250 encoded report atomically, and
 * on failure offer one retry. The prompter supplies every choice and message.
 */
#include "archive/key_list_export.h"

#include "archive/archive_file.h"
#include "archive/key_list_report.h"
#include "archive/lock_archive.h"
#include "core/clock.h"
#include "core/prompter.h"
#include "storage/current_lock.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

QString SuggestedExportName(const QString &settingsFile, const QString &popis, const QDateTime &when)
{
    return ArchiveFolder(settingsFile) + popis + u' ' + FileNameTimeStamp(when) + QStringLiteral(".TXT");
}

bool ExportKeyListText(Prompter &prompter, const Clock &clock, const QString &settingsFile, const CurrentLock &lock)
{
    const QString lockFile = lock.NazovSuboruZamkov;
    // Popis is read from the lock file itself, for both the suggested name and the failure
    // message.
    const QString popis = IniRead(QString::fromLatin1(kLockSection), QStringLiteral("Popis"), lockFile);
    const QString proposed = SuggestedExportName(settingsFile, popis, clock.now());
    const QString failure = LoadText(1309) + QStringLiteral(" \"") + popis + QStringLiteral("\"\r\n");
    for (int attempt = 1;; ++attempt) {
        const QString chosen = prompter.saveFile(proposed, QStringLiteral("TXT (*.TXT *.txt)"));
        if (chosen.isEmpty())
            return false;
        // An existing file of that name is replaced only by a complete export.
        const FileWriteResult written =
            ReplaceFileAtomically(chosen, Windows1250::encode(KeyListExportText(lockFile, lock.keys)));
        if (written.ok) {
            prompter.message(LoadText(4770).arg(chosen), Prompter::Buttons::Ok, Prompter::Icon::Information);
            return true;
        }
        // The first failure asks whether to try again; a second failure only reports and gives up,
        // so at most two writes happen.
        if (attempt > 1) {
            prompter.message(failure + written.reason, Prompter::Buttons::Ok, Prompter::Icon::Warning);
            return false;
        }
        const Prompter::Answer again =
            prompter.message(failure + written.reason + QStringLiteral("\r\n") + LoadText(104),
                             Prompter::Buttons::YesNoCancel, Prompter::Icon::Warning, Prompter::Answer::Yes);
        // Any answer but Yes ends the export without a file.
        if (again != Prompter::Answer::Yes)
            return false;
    }
}
