/*
 * Builds a write of one entry of the lock section that runs later on whichever file it is handed.
 */
#include "storage/lock_entry_edit.h"

#include "storage/lock_file.h"
#include "storage/profile_file.h"

LockFileEdit LockEntryEdit(const QString &key, const QString &value, const QString &databaseDir)
{
    return [key, value, databaseDir](const QString &file, QString *failure) {
        ProfileBatch batch(file, databaseDir);
        bool ok = IniWrite(QString::fromLatin1(kLockSection), key, value, file);
        // Ordered this way so the commit runs even after a failed write.
        ok = batch.commit() && ok;
        if (!ok && failure)
            *failure = ProfileWriteError();
        return ok;
    };
}
