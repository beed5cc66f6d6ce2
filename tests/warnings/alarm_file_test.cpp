/*
 * Tests the reader and writer of the warnings file. AlarmFile::read parses a QIODevice into
 * Contents, which holds the list and the readable, cut, lostFields and lostWarnings results, and
 * AlarmFile::encode turns a WarningList back into bytes. The helpers in the anonymous namespace
 * build files by hand in the layout the cases use: little-endian 32-bit counts and lengths, 8-byte
 * little-endian doubles and length-prefixed texts, beginning with kHead and a warning count. The
 * fixture from the test data folder ties that layout to real bytes, and the day-count conversions
 * to and from QDateTime are checked alongside.
 */
#include "warnings/alarm_file.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Reads the whole fixture. A failed open is only an EXPECT, so the test goes on with an empty
// array and then fails on the contents.
QByteArray Fixture()
{
    QFile f(QStringLiteral(ZOR_TEST_DATA "/alarm"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Takes the bytes by value so the QBuffer points at a local copy that lives until read returns.
// The reader works on the device, not on the array.
AlarmFile::Contents Read(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return AlarmFile::read(buffer);
}

// Gives the four bytes of v, least significant first, so 16 becomes 10 00 00 00.
QByteArray Int32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Copies the raw IEEE bits of v through memcpy so no aliasing rule is broken, then writes them
// least significant byte first.
QByteArray Double(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

// Builds a length-prefixed text: the byte count as Int32, then the bytes with no terminator.
// Text("ab") is 02 00 00 00 'a' 'b'.
QByteArray Text(const QByteArray &t)
{
    return Int32(qint32(t.size())) + t;
}

// The header that every accepted file starts with is 4 + 15 bytes. That is why the off-by-one case
// below gives 16 as the length.
const QByteArray kHead = Text("ZOR Alarmy v1.0");

} // namespace

// Checks the fixture's three warnings field by field, with diacritics and a trailing space in the
// notes kept as they are. encode must then give back the very bytes that were read, so any change
// in layout or text encoding fails here.
TEST(AlarmFile, FixtureFromTheWindowsProgramLoadsAndIsWrittenBackByteForByte)
{
    const QByteArray bytes = Fixture();
    const AlarmFile::Contents contents = Read(bytes);
    ASSERT_TRUE(contents.whole());
    EXPECT_EQ(contents.count, 3);
    const WarningList *list = &contents.list;
    ASSERT_EQ(list->size(), 3);
    EXPECT_EQ((*list)[0].Identifier, "2D00000A1B2C3D7E");
    EXPECT_EQ((*list)[0].Note, QString::fromUtf8("Novák 2 12 "));
    EXPECT_EQ((*list)[0].LastSeen, 0.0);
    EXPECT_EQ((*list)[1].Note, QString::fromUtf8("Šťastná vchod č. 3"));
    EXPECT_EQ(DayCountToDateTime((*list)[1].LastSeen), QDateTime(QDate(2026, 3, 14), QTime(10, 30, 15)));
    EXPECT_EQ(DayCountToDateTime((*list)[2].LastSeen), QDateTime(QDate(2000, 1, 1), QTime(7, 5, 9)));
    // Active is not taken from the file, so every loaded warning starts inactive.
    for (const WarningRecord &w : *list)
        EXPECT_FALSE(w.Active);
    EXPECT_EQ(AlarmFile::encode(*list), bytes);
}

// An empty list encodes as the header plus a zero count, and reading that back is whole and empty.
TEST(AlarmFile, RoundTripOfAnEmptyAndAFullList)
{
    WarningList list;
    EXPECT_EQ(AlarmFile::encode(list), kHead + Int32(0));
    const AlarmFile::Contents empty = Read(AlarmFile::encode(list));
    EXPECT_TRUE(empty.whole());
    EXPECT_TRUE(empty.list.isEmpty());

    // The first warning is active, seen at the last second of a day, and has a diacritic note. The
    // second has a zero time and an empty note.
    list.append({true, DateTimeToDayCount(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59))), "0100000000000082",
                 QString::fromUtf8("Ľubomír Žilinský ďalší")});
    list.append({false, 0, "2D00000A1B2C3D7E", QString()});
    const AlarmFile::Contents back = Read(AlarmFile::encode(list));
    EXPECT_TRUE(back.whole());
    list[0].Active = false; // never saved
    // Comparing whole records checks that the day count, identifier and note all survive the round
    // trip.
    EXPECT_EQ(back.list, list);
}

// Whatever is wrong with the file, every complete warning in it is read and
// a damaged field costs only that field; a length of 2^31 - 1 is refused
// before anything is allocated for it.
TEST(AlarmFile, DamagedFilesGiveEveryWarningThatCanBeRead)
{
    const QByteArray good = Fixture();
    // record has a zero time. seen has 46095.25, which by the DayCounts cases is 14 March 2026 at
    // 06:00.
    const QByteArray record = Double(0) + Text("0100000000000082") + Text("note");
    const QByteArray seen = Double(46095.25) + Text("2D00000A1B2C3D7E") + Text("seen");
    // Each case gives what Contents must report: whether the header and count were accepted, how
    // many warnings came back, whether the data ended inside a record, and how many fields or
    // whole warnings were given up.
    struct Case {
        const char *what;
        QByteArray bytes;
        bool readable;
        int warnings;
        bool cut;
        int lostFields;
        int lostWarnings;
    };
    // Header faults and a negative count leave the file unreadable with nothing listed. A huge or
    // negative length inside a record ends reading there but keeps the warnings before it. A bad
    // byte in a note costs the note, and a bad byte in an identifier costs that whole warning
    // while reading goes on to the next one.
    const Case cases[] = {
        {"empty file", QByteArray(), false, 0, false, 0, 0},
        {"wrong header text", Text("ZOR Alarmy v2.0") + Int32(1) + record, false, 0, false, 0, 0},
        {"header length off by one", Int32(16) + QByteArray("ZOR Alarmy v1.0") + Int32(1) + record, false, 0, false, 0,
         0},
        {"huge header length", Int32(0x7FFFFFFF) + QByteArray("ZOR Alarmy v1.0"), false, 0, false, 0, 0},
        {"negative header length", Int32(-1) + QByteArray("ZOR Alarmy v1.0"), false, 0, false, 0, 0},
        {"negative count", kHead + Int32(-1) + record, false, 0, false, 0, 0},
        {"huge note length in the last warning",
         kHead + Int32(2) + seen + Double(0) + Text("0100000000000082") + Int32(0x7FFFFFFF) + "x", true, 1, true, 0, 0},
        {"negative identifier length", kHead + Int32(2) + seen + Double(0) + Int32(-5) + "0100", true, 1, true, 0, 0},
        {"Windows-1252 byte in a note", kHead + Int32(2) + Double(0) + Text("0100000000000082") + Text("a\x98") + seen,
         true, 2, false, 1, 0},
        {"undefined byte in an identifier", kHead + Int32(2) + Double(0) + Text("01\x81") + Text("n") + seen, true, 1,
         false, 0, 1},
        {"last seen is not a number", kHead + Int32(2) + Double(std::nan("")) + Text("01") + Text("n") + seen, true, 2,
         false, 1, 0},
        {"last seen beyond year 9999", kHead + Int32(1) + Double(3e6) + Text("01") + Text("n"), true, 1, false, 1, 0},
        {"one record short", kHead + Int32(2) + record, true, 1, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AlarmFile::Contents read = Read(c.bytes);
        EXPECT_EQ(read.readable, c.readable);
        EXPECT_EQ(read.list.size(), c.warnings);
        EXPECT_EQ(read.cut, c.cut);
        EXPECT_EQ(read.lostFields, c.lostFields);
        EXPECT_EQ(read.lostWarnings, c.lostWarnings);
        // No damaged case counts as whole, and each warning that is kept has a LastSeen in range,
        // so a NaN or far-off time never reaches the list.
        EXPECT_FALSE(read.whole());
        for (const WarningRecord &w : read.list)
            EXPECT_TRUE(IsDayCountInRange(w.LastSeen));
    }
    // A warning with a damaged note keeps its identifier and its last-seen time.
    const AlarmFile::Contents odd = Read(kHead + Int32(1) + seen.left(8) + Text("2D00000A1B2C3D7E") + Text("\x83"));
    // seen.left(8) is only the double of seen, followed by an identifier and a one-byte note that
    // does not decode. The warning stays, with an empty note.
    ASSERT_EQ(odd.list.size(), 1);
    EXPECT_EQ(odd.list[0], (WarningRecord{false, 46095.25, "2D00000A1B2C3D7E", QString()}));

    // Cut anywhere, the fixture gives the warnings before the cut.
    const qsizetype firstWarning = kHead.size() + 4;
    // firstWarning is the offset just past the header and count. Every shorter prefix of the
    // fixture must give fewer than three warnings, be readable exactly from that offset on, and
    // give warnings equal to the matching ones of the full read.
    for (int size = 0; size < good.size(); ++size) {
        const AlarmFile::Contents read = Read(good.left(size));
        EXPECT_EQ(read.readable, size >= firstWarning) << "cut at " << size;
        EXPECT_LT(read.list.size(), 3) << "cut at " << size;
        for (qsizetype i = 0; i < read.list.size(); ++i)
            EXPECT_EQ(read.list[i], Read(good).list[i]) << "cut at " << size;
    }
}

// Reading stops after the counted records, so trailing bytes, even ones that would not decode,
// leave the contents whole.
TEST(AlarmFile, BytesAfterTheLastRecordAreNotRead)
{
    const AlarmFile::Contents read = Read(Fixture() + QByteArray("stale bytes of an older, longer file\x98\x81"));
    EXPECT_TRUE(read.whole());
    EXPECT_EQ(read.list.size(), 3);
}

// Day counts are days from 30 December 1899. The whole days pick the date and the fraction picks
// the time, even when the count is negative: -1.25 gives 29 December at 06:00, not 28 December at
// 18:00. Each case is checked both ways, the reverse within 1e-9 days.
TEST(AlarmFile, DayCounts)
{
    struct Case {
        double days;
        QDateTime when;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {46095.0 + 37815.0 / 86400.0, QDateTime(QDate(2026, 3, 14), QTime(10, 30, 15))},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DayCountToDateTime(c.days), c.when) << c.days;
        EXPECT_NEAR(DateTimeToDayCount(c.when), c.days, 1e-9) << c.days;
    }
    // The Windows program's clock has whole seconds.
    EXPECT_EQ(DayCountToDateTime(DateTimeToDayCount(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)))),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // An infinite count gives an invalid QDateTime rather than some date.
    EXPECT_FALSE(DayCountToDateTime(std::numeric_limits<double>::infinity()).isValid());
}
