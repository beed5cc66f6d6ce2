/*
 * Gathers downloaded keys in memory and turns them into a single lock-file edit; it also tests
 * whether a line has the identifier's form. StoreDownloadedKey fills the entries map, and edit
 * later writes those entries and the optional count in one profile batch.
 */
#include "transfers/downloaded_key.h"

#include "storage/lock_file.h"
#include "storage/profile_file.h"

void StoreDownloadedKey(const QString &identifier, int position, DownloadedKeys &stored)
{
    KeyRecord record;
    // Stored in capitals like every other key of the lock file, whatever the
    // unit sends: the duplicate check compares exactly.
    record.Identifier = identifier.toUpper();
    // Position 3 gets the owner "#3"; a second store at the same position replaces the first.
    record.Owner = QLatin1Char('#') + QString::number(position);
    stored.entries.insert(position, record);
}

LockFileEdit DownloadedKeys::edit(const QString &databaseDir) const
{
    // The lambda holds its own copies of the entries and count, so the edit still works after this
    // DownloadedKeys is gone.
    return [entries = entries, count = count, databaseDir](const QString &file, QString *failure) {
        const QString section = QString::fromLatin1(kLockSection);
        ProfileBatch batch(file, databaseDir);
        bool ok = true;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            ok = WriteKeyRecord(it.value(), it.key(), section, file) && ok;
        if (count)
            ok = IniWrite(section, QStringLiteral("PocetKlucov"), QString::number(*count), file) && ok;
        ok = batch.commit() && ok;
        if (!ok && failure)
            *failure = ProfileWriteError();
        return ok;
    };
}

bool IsIdentifierText(QStringView text)
{
    if (text.size() != 16)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}
