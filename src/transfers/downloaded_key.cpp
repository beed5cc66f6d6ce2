#include "transfers/downloaded_key.h"

#include "storage/lock_file.h"

void StoreDownloadedKey(const QString &identifier, int position, const QString &lockFile)
{
    KeyRecord record;
    // Stored in capitals like every other key of the lock file, whatever the
    // unit sends: the duplicate check compares exactly.
    record.Identifier = identifier.toUpper();
    record.Owner = QLatin1Char('#') + QString::number(position);
    WriteKeyRecord(record, position, QString::fromLatin1(kLockSection), lockFile);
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
