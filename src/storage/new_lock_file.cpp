/*
 * Creates a lock file with no keys by passing an edit to the checked lock write as though no
 * earlier version had been read. This happens under the "new" operation, so any history lines of
 * this write carry that name. The outcome is folded into a bool, with a loaded text as the reason
 * when the write was cancelled.
 */
#include "storage/new_lock_file.h"

#include "storage/checked_lock_write.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/lock_history.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

bool WriteNewLockFile(const QString &path, const QString &name, const QDate &installed, const QString &databaseDir,
                      QString *failure)
{
    // The results of the single IniWrite calls are not checked; only the batch commit decides
    // success. The key count starts at "0".
    const LockFileEdit edit = [name, installed, databaseDir](const QString &file, QString *why) {
        const QString section = QString::fromLatin1(kLockSection);
        ProfileBatch batch(file, databaseDir);
        IniWrite(section, "Popis", name, file);
        IniWrite(section, "PocetKlucov", "0", file);
        IniWrite(section, "DatumInstalacie", DateFormats::formatShortDate(installed), file);
        IniWrite(section, "UmiestnenieZOR", QString(), file);
        IniWrite(section, "VerziaZOR", QString(), file);
        IniWriteBool(section, "HlasovaciMod", false, file);
        IniWrite(section, "MenoProgramatoraZOR", QString(), file);
        IniWrite(section, "KontaktnaOsoba", QString(), file);
        IniWrite(section, "CasArchivovania", QString(), file);
        IniWrite(section, "CasPoslednejAktualizacie", QString(), file);
        IniWrite(section, "CasPoslednejZmenyVUdajoch", QString(), file);
        if (batch.commit())
            return true;
        if (why)
            *why = ProfileWriteError();
        return false;
    };
    // Written as a file that is not there yet: a lock another PC creates
    // under the same name meanwhile is merged with, never replaced.
    LockFileAsRead none;
    // Lives for the whole WriteLockChecked call, so history appended inside it is labelled "new".
    const LockChangeOperation operation(QStringLiteral("new"));
    // No questions object is passed. Gone and Failed return false, with failure left as
    // WriteLockChecked set it.
    switch (WriteLockChecked(path, none, edit, nullptr, databaseDir, failure)) {
    case LockWriteOutcome::Written:
        return true;
    case LockWriteOutcome::Cancelled:
        if (failure)
            *failure = LoadText(4321);
        return false;
    case LockWriteOutcome::Gone:
    case LockWriteOutcome::Failed:
        break;
    }
    return false;
}
