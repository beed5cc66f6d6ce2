/*
 * Tests ScanKeyActivity and KeyActivityCsv. ScanKeyActivity reads a Windows-1250 register of
 * tab-separated date, time and owner-text lines and matches each event to a key of the current
 * list, either by its text or by its slot. KeyActivityCsv writes that report as CSV rows in a
 * chosen key order. The first test checks match kinds, last use, counts per period and the texts
 * no key claims. The second checks a register file that is not there and how formula-like names
 * are written.
 */
#include "keys/key_test_ids.h"
#include "reports/key_activity.h"
#include "storage/windows1250.h"
#include "support/csv_read.h"
#include "texts/load_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the register as the device does, in Windows-1250. EXPECT rather than ASSERT is used
// because the helper returns a value, and the path stays usable only as long as dir exists.
QString WriteRegisterFile(const QTemporaryDir &dir, const QString &text)
{
    const QString path = dir.filePath("House.log");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Windows1250::encode(text));
    return path;
}

} // namespace

TEST(KeyActivity, EventsAreMatchedByOwnerTextAndBySlotWhereTheNameChanged)
{
    // Slots as the keys stand now: Novák 2; a key without a holder; a key
    // that had none when the register was read (then "!3!"); two keys with the
    // same text; a downloaded key still called "#6"; one renamed from "#7";
    // one never seen.
    const KeyList keys = TestKeyList({TestKey(1, QString::fromUtf8("Novák"), "2"), TestKey(2, ""),
                                      TestKey(3, "Renamed"), TestKey(4, "Twin", "1"), TestKey(5, "Twin", "1"),
                                      TestKey(6, "#6"), TestKey(7, QString::fromUtf8("Kováč")), TestKey(8, "Never")});
    QTemporaryDir dir;
    const QString path = WriteRegisterFile(dir, QString::fromUtf8("1.3.2026\t10:00\t@ Time of data processing\r\n"
                                                                  "1.3.2026\t10:00\t@ Time of data download\r\n"
                                                                  "3.11.2025\t16:05\tNovák 2\r\n"
                                                                  "10.1.2026\t08:00\tNovák 2\r\n"
                                                                  "9.1.2026\t22:00\tNovák 2\r\n"
                                                                  "10.1.2026\t09:00\t!2!\r\n"
                                                                  "11.1.2026\t09:00\t!3!\r\n"
                                                                  "12.1.2026\t09:00\tTwin 1\r\n"
                                                                  "13.1.2026\t09:00\t#6\r\n"
                                                                  "14.1.2026\t09:00\t#7 1\r\n"
                                                                  "15.1.2026\t09:00\tGone 1\r\n"
                                                                  "16.1.2026\t09:00\t!99!\r\n"
                                                                  "17.1.2026\t09:00\tnovák 2\r\n"));
    const KeyActivityReport report = ScanKeyActivity(path, keys);
    ASSERT_TRUE(report.readable);
    ASSERT_EQ(report.keys.size(), 8);
    // Thirteen lines minus the two "@" system lines leave 11 events.
    EXPECT_EQ(report.events, 11);

    const KeyActivity &novak = report.keys[0];
    EXPECT_EQ(novak.match, KeyMatch::ByName);
    // The latest timestamp is taken regardless of file order, so 10.1 08:00 wins over 9.1 22:00.
    EXPECT_EQ(novak.lastUse, QDateTime(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC)); // not the line after it
    // Both ends of the period count. 1.1 to 10.1 takes 9.1 22:00 and 10.1 08:00 but not 3.11.2025,
    // and the single day 10.1 still yields one use.
    EXPECT_EQ(UsesInPeriod(novak, QDate(2026, 1, 1), QDate(2026, 1, 10)), 2);
    EXPECT_EQ(UsesInPeriod(novak, QDate(2025, 1, 1), QDate(2026, 12, 31)), 3);
    EXPECT_EQ(UsesInPeriod(novak, QDate(2026, 1, 10), QDate(2026, 1, 10)), 1);

    struct Expected {
        int position;
        KeyMatch match;
        QDate last;
    };
    // Key 2 has no holder and is found by its "!2!" text. Key 3 had none when the register was
    // read, so "!3!" reaches it by slot although it is now "Renamed". Keys 4 and 5 both read "Twin
    // 1" and share that line, and "#7 1" reaches Kováč by slot.
    const Expected expected[] = {
        {2, KeyMatch::ByName, QDate(2026, 1, 10)},
        {3, KeyMatch::BySlot, QDate(2026, 1, 11)},
        {4, KeyMatch::Shared, QDate(2026, 1, 12)},
        {5, KeyMatch::Shared, QDate(2026, 1, 12)},
        {6, KeyMatch::ByName, QDate(2026, 1, 13)},
        {7, KeyMatch::BySlot, QDate(2026, 1, 14)},
        {8, KeyMatch::None, QDate()},
    };
    for (const Expected &e : expected) {
        const KeyActivity &a = report.keys[e.position - 1];
        EXPECT_EQ(a.position, e.position);
        EXPECT_EQ(a.match, e.match) << e.position;
        EXPECT_EQ(a.lastUse.date(), e.last) << e.position;
    }
    // sharedWith counts the keys carrying the same text, here the two Twins.
    EXPECT_EQ(report.keys[3].sharedWith, 2);
    EXPECT_FALSE(KeyMatchText(report.keys[2]).isEmpty());

    // Texts no key has now; a slot beyond the lock's keys; another spelling.
    EXPECT_EQ(report.unmatchedEvents, 3);
    // Unmatched owners come out sorted, not in register order, where "Gone 1" precedes "!99!". The
    // lower-case "novák 2" is not folded onto Novák.
    EXPECT_EQ(report.unmatchedOwners, (QStringList{"!99!", "Gone 1", QString::fromUtf8("novák 2")}));

    // A key never seen counts as unseen since any date. Novák, last used on 10.1, is unseen since
    // 11.1 but counts as seen on 10.1 itself.
    EXPECT_TRUE(NotSeenSince(report.keys[7], QDate(2000, 1, 1)));
    EXPECT_TRUE(NotSeenSince(novak, QDate(2026, 1, 11)));
    EXPECT_FALSE(NotSeenSince(novak, QDate(2026, 1, 10)));
}

TEST(KeyActivity, AMissingRegisterLeavesEveryKeyUnseenAndTheExportIsSafeForSpreadsheets)
{
    QTemporaryDir dir;
    const KeyList keys = TestKeyList({TestKey(1, "=HYPERLINK(\"x\")"), TestKey(2, "Eva")});
    // A missing file still gives a readable report, with each key's last use left invalid.
    const KeyActivityReport report = ScanKeyActivity(dir.filePath("none.log"), keys);
    EXPECT_TRUE(report.readable);
    ASSERT_EQ(report.keys.size(), 2);
    EXPECT_FALSE(report.keys[0].lastUse.isValid());

    // The order {2, 1} lists key positions for the data rows, so Eva comes first. The three parsed
    // rows are the header and one row per key.
    const QByteArray csv =
        KeyActivityCsv(keys, report, {2, 1}, QDate(2026, 1, 1), QDate(2026, 2, 1), QDate(2026, 1, 1), u',');
    const QList<QStringList> rows = ParseCsv(QString::fromUtf8(csv.mid(3)));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][1], "Eva");
    EXPECT_EQ(rows[2][0], TestKeyId(1));
    // A name starting with "=" gets a leading apostrophe, so a spreadsheet shows it as text. The
    // unseen key has 0 uses in the period and text 4877 in column 4.
    EXPECT_EQ(rows[2][1], "'=HYPERLINK(\"x\")");
    EXPECT_EQ(rows[2][3], "0");
    EXPECT_EQ(rows[2][4], LoadText(4877));
}
