// History lines: a line that reads is written back exactly as it was, and any
// entry, whatever its texts hold, reads back from its line unchanged.
#include "fuzz_target.h"
#include "storage/lock_history.h"

#include <QTimeZone>
#include <iterator>

ZOR_FUZZ_TARGET(key_history)
{
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    if (const std::optional<LockHistoryEntry> read = ParseLockHistoryLine(text))
        FUZZ_CHECK(FormatLockHistoryLine(*read) == text);

    // The bytes cut into the texts of an entry.
    const QStringList parts = text.split(QChar(u'\x1f'));
    LockHistoryEntry entry;
    entry.utc = QDateTime(QDate(2026, 12, 14), QTime(2, 16, 3), QTimeZone::utc());
    QString *fields[] = {&entry.local,     &entry.host,    &entry.user,   &entry.change,
                         &entry.operation, &entry.subject, &entry.before, &entry.after};
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(fields)); ++i)
        *fields[i] = parts[i];
    const QString line = FormatLockHistoryLine(entry);
    FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));
    const std::optional<LockHistoryEntry> back = ParseLockHistoryLine(line);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == entry);
}
