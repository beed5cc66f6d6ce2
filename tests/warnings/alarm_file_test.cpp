#include "warnings/alarm_file.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

QByteArray Fixture()
{
    QFile f(QStringLiteral(ZOR_TEST_DATA "/alarm"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

std::optional<WarningList> Read(QByteArray bytes, qint32 expected)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return AlarmFile::read(buffer, expected);
}

QByteArray Int32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray Double(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

QByteArray Text(const QByteArray &t)
{
    return Int32(qint32(t.size())) + t;
}

const QByteArray kHead = Text("ZOR Alarmy v1.0");

}  // namespace

TEST(AlarmFile, FixtureFromTheWindowsProgramLoadsAndIsWrittenBackByteForByte)
{
    const QByteArray bytes = Fixture();
    const auto list = Read(bytes, 3);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3);
    EXPECT_EQ((*list)[0].Identifier, "2D00000A1B2C3D7E");
    EXPECT_EQ((*list)[0].Note, QString::fromUtf8("Novák 2 12 "));
    EXPECT_EQ((*list)[0].LastSeen, 0.0);
    EXPECT_EQ((*list)[1].Note, QString::fromUtf8("Šťastná vchod č. 3"));
    EXPECT_EQ(DayCountToDateTime((*list)[1].LastSeen), QDateTime(QDate(2026, 3, 14), QTime(10, 30, 15)));
    EXPECT_EQ(DayCountToDateTime((*list)[2].LastSeen), QDateTime(QDate(2000, 1, 1), QTime(7, 5, 9)));
    for (const WarningRecord &w : *list)
        EXPECT_FALSE(w.Active);
    EXPECT_EQ(AlarmFile::encode(*list), bytes);
}

TEST(AlarmFile, RoundTripOfAnEmptyAndAFullList)
{
    WarningList list;
    EXPECT_EQ(AlarmFile::encode(list), kHead + Int32(0));
    const auto empty = Read(AlarmFile::encode(list), 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    list.append({true, DateTimeToDayCount(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59))), "0100000000000082",
                 QString::fromUtf8("Ľubomír Žilinský ďalší")});
    list.append({false, 0, "2D00000A1B2C3D7E", QString()});
    const auto back = Read(AlarmFile::encode(list), 2);
    ASSERT_TRUE(back);
    list[0].Active = false;  // never saved
    EXPECT_EQ(*back, list);
}

// Whatever is wrong with the file, nothing is loaded and nothing breaks; a
// length of 2^31 - 1 is refused before anything is allocated for it.
TEST(AlarmFile, DamagedFilesLoadNothing)
{
    const QByteArray good = Fixture();
    const QByteArray record = Double(0) + Text("0100000000000082") + Text("note");
    struct Case {
        const char *what;
        QByteArray bytes;
        qint32 expected;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), 3},
        {"count differs from the setting", good, 2},
        {"count differs upwards", good, 4},
        {"wrong header text", Text("ZOR Alarmy v2.0") + Int32(1) + record, 1},
        {"header length off by one", Int32(16) + QByteArray("ZOR Alarmy v1.0") + Int32(1) + record, 1},
        {"huge header length", Int32(0x7FFFFFFF) + QByteArray("ZOR Alarmy v1.0"), 1},
        {"negative header length", Int32(-1) + QByteArray("ZOR Alarmy v1.0"), 1},
        {"huge note length", kHead + Int32(1) + Double(0) + Text("0100000000000082") + Int32(0x7FFFFFFF) + "x", 1},
        {"negative identifier length", kHead + Int32(1) + Double(0) + Int32(-5) + "0100", 1},
        {"negative count", kHead + Int32(-1), -1},
        {"byte undefined in the code page", kHead + Int32(1) + Double(0) + Text("0100000000000082") + Text("a\x98"), 1},
        {"last seen is not a number", kHead + Int32(1) + Double(std::nan("")) + Text("01") + Text("n"), 1},
        {"last seen beyond year 9999", kHead + Int32(1) + Double(3e6) + Text("01") + Text("n"), 1},
        {"one record short", kHead + Int32(2) + record, 2},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(Read(c.bytes, c.expected)) << c.what;
    // Cut anywhere, the fixture never loads.
    for (int size = 0; size < good.size(); ++size)
        EXPECT_FALSE(Read(good.left(size), 3)) << "cut at " << size;
}

TEST(AlarmFile, BytesAfterTheLastRecordAreNotRead)
{
    const auto list = Read(Fixture() + QByteArray("stale bytes of an older, longer file\x98\x81"), 3);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 3);
}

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
    EXPECT_FALSE(DayCountToDateTime(std::numeric_limits<double>::infinity()).isValid());
}
