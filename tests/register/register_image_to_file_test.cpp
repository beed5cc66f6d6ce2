// From a read-out register image to the lines appended to the register file:
// the ring order, the counter readings turned into minutes, the date
// arithmetic and the append-only file.

#include "register/date_parts.h"
#include "register/register_append.h"
#include "register/register_file.h"
#include "register/register_image.h"
#include "register/time_reconstruction.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/file_size_limit.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"
#include "support/zone_guard.h"
#include "texts/load_text.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// An image with the given records written at positions 0.. and write index w.
struct ImageBuilder {
    QByteArray bytes = QByteArray(RegisterImage::Size, '\xFF');
    void header(int writeIndex, int clock = -1)
    {
        bytes[23] = char(writeIndex >> 8);
        bytes[24] = char(writeIndex & 0xFF);
        bytes[26] = char(clock < 0 ? 0xFF : clock >> 8);
        bytes[27] = char(clock < 0 ? 0xFF : clock & 0xFF);
    }
    void record(int p, int b1, int b2, int b3)
    {
        const int at = (p / 10) * 32 + (p % 10) * 3 + 32;
        bytes[at] = char(b1);
        bytes[at + 1] = char(b2);
        bytes[at + 2] = char(b3);
    }
    // A record of a non-voting lock.
    void event(int p, int slot, int clock)
    {
        record(p, slot & 0xFF, ((slot >> 1) & 0x80) | (clock >> 8), clock & 0xFF);
    }
    RegisterImage image() const { return RegisterImage{bytes}; }
};

QVector<RegisterRecord> records(std::initializer_list<int> clocksNewestFirst)
{
    QVector<RegisterRecord> out;
    for (int c : clocksNewestFirst)
        out.append(RegisterRecord{0, c, 0});
    return out;
}

} // namespace

TEST(DateParts, DaysInMonthHasNoCenturyRule)
{
    const int expected[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DaysInMonth(2001, m), expected[m - 1]) << m;
    EXPECT_EQ(DaysInMonth(2004, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 29);
    EXPECT_EQ(DaysInMonth(2001, 0), 0);
    EXPECT_EQ(DaysInMonth(2001, 13), 0);
}

TEST(DateParts, SubtractingMovesBackAcrossMonthsAndYears)
{
    struct Row {
        DateParts from;
        qint64 minutes;
        DateParts to;
    };
    const Row rows[] = {
        {{2004, 3, 1, 0, 30}, 60, {2004, 2, 29, 23, 30}},
        {{2100, 3, 1, 0, 30}, 60, {2100, 2, 29, 23, 30}},
        {{2003, 3, 1, 0, 30}, 60, {2003, 2, 28, 23, 30}},
        {{2001, 1, 1, 0, 0}, 1, {2000, 12, 31, 23, 59}},
        {{2026, 5, 10, 12, 15}, 15, {2026, 5, 10, 12, 0}},
        {{2026, 5, 10, 12, 15}, 16, {2026, 5, 10, 11, 59}},
        {{2026, 5, 10, 12, 15}, 1440 * 40 + 13 * 60 + 20, {2026, 3, 30, 22, 55}},
    };
    for (const Row &r : rows) {
        DateParts p = r.from;
        SubtractMinutes(p, r.minutes);
        EXPECT_EQ(p, r.to) << r.from.year << "-" << r.from.month << "-" << r.from.day << " minus " << r.minutes;
    }
    // A long reach back agrees with the calendar where the century rule does not matter.
    DateParts p{2026, 12, 13, 7, 5};
    SubtractMinutes(p, 3'000'000);
    const QDateTime expected = QDateTime(QDate(2026, 12, 13), QTime(7, 5), Qt::UTC).addSecs(-3'000'000LL * 60);
    EXPECT_EQ(p.toDateTime(), expected);
    // A day the calendar lacks runs on into March when a moment is formed.
    EXPECT_EQ((DateParts{2100, 2, 29, 23, 30}.toDateTime().date()), QDate(2100, 3, 1));
}

TEST(RegisterImage, RingOrderWrappedAndNot)
{
    ImageBuilder notWrapped;
    notWrapped.header(3);
    for (int p = 0; p < 3; ++p)
        notWrapped.event(p, p, 100 + p);
    const QVector<RegisterRecord> three = RecordsNewestFirst(notWrapped.image(), false);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].ClockValue, 102);
    EXPECT_EQ(three[2].ClockValue, 100);

    ImageBuilder wrapped;
    wrapped.header(5);
    for (int p = 0; p < RegisterImage::Records; ++p)
        wrapped.event(p, 300, p < 5 ? 3000 + p : p);
    const QVector<RegisterRecord> all = RecordsNewestFirst(wrapped.image(), false);
    ASSERT_EQ(all.size(), RegisterImage::Records);
    EXPECT_EQ(all[0].ClockValue, 3004); // W - 1
    EXPECT_EQ(all[4].ClockValue, 3000); // record 0
    EXPECT_EQ(all[5].ClockValue, 2539); // then 2539 down to W
    EXPECT_EQ(all.last().ClockValue, 5);
    EXPECT_EQ(all[0].KeyIndex, 300);

    ImageBuilder empty;
    empty.header(0);
    EXPECT_TRUE(RecordsNewestFirst(empty.image(), false).isEmpty());
}

TEST(RegisterImage, RecordFieldsWithAndWithoutVoting)
{
    struct Row {
        int b1, b2, b3;
        bool voting;
        int keyIndex, clock, vote;
    };
    const Row rows[] = {
        {0x07, 0x5F, 0xFF, true, 7, 8191, 2},     {0x07, 0x5F, 0xFF, false, 7, 0x5FFF, 0},
        {0x00, 0xA1, 0x02, true, 256, 0x0102, 1}, {0xFE, 0xE0, 0x00, true, 510, 0, 3},
        {0xFF, 0xFF, 0xFF, false, 511, 32767, 0},
    };
    for (const Row &r : rows) {
        ImageBuilder b;
        b.record(17, r.b1, r.b2, r.b3);
        const RegisterRecord rec = DecodeRecord(b.image(), 17, r.voting);
        EXPECT_EQ(rec.KeyIndex, r.keyIndex);
        EXPECT_EQ(rec.ClockValue, r.clock);
        EXPECT_EQ(rec.Vote, r.vote);
    }
}

TEST(TimeReconstruction, CounterReadingsToMinutesBeforeTheDownload)
{
    struct Row {
        const char *name;
        QVector<RegisterRecord> newestFirst;
        std::optional<int> reference;
        int range;
        QVector<qint64> minutes;
    };
    const Row rows[] = {
        {"plain", records({100, 90, 40}), 105, 32767, {5, 15, 65}},
        {"no reading in the header: the newest is the read-out", records({100, 90}), std::nullopt, 32767, {0, 10}},
        {"8191 then 0 on a voting lock are a minute apart", records({0, 8191}), 3, 8191, {3, 4}},
        // 100 then 95 is a reset: t = 5 + 5, so 95 and later read as 105 on.
        {"reset", records({97, 95, 100}), 99, 32767, {2, 4, 9}},
        {"wrap", records({50, 100}), 60, 32767, {10, 32738}},
        {"reference just behind the newest", records({104, 100}), 101, 32767, {1, 5}},
        {"reference behind a wrap", records({32767}), 2, 32767, {3}},
        // The boundary between a reset and a wrap: a fall of 10 is a reset
        // (t = 0 + 10 lifts 90 back to 100), a fall of 11 the counter starting again.
        {"a fall of 10 is a reset", records({90, 100}), 95, 32767, {5, 5}},
        {"a fall of 11 is a wrap", records({89, 100}), 95, 32767, {6, 32773}},
        // A reset near the top lifts the newest reading past 0; the reading at
        // the read-out, lifted as much, wraps with it (32762 + 10 is 4).
        {"reference wrapping after a reset near the top", records({32759, 32760}), 32762, 32767, {3, 12}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(MinutesBeforeDownload(r.newestFirst, r.reference, r.range), r.minutes);
    }
    EXPECT_TRUE(MinutesBeforeDownload({}, 5, 32767).isEmpty());

    // The newest reading ahead of the reading at the read-out: taken as it
    // stands the newest event would lie after the download, so it is counted
    // almost a whole range back; a reset's slack moves the reading instead.
    const std::pair<std::optional<int>, qint64> ahead[] = {
        {105, 5}, {std::nullopt, 0}, {101, 1}, {95, 5}, {90, 32768}, {2, 32680},
    };
    for (const auto &[reference, newest] : ahead)
        EXPECT_EQ(MinutesBeforeDownload(records({100, 90}), reference, 32767).value(0), newest)
            << reference.value_or(-1);
}

TEST(TimeReconstruction, RateCorrectionRoundsHalvesToEven)
{
    const std::pair<qint64, qint64> rows[] = {
        {0, 0},
        {1, 1},
        {1000, 1000},
        {1682, 1683},
        {3363, 3364},
        {32768, 32778},
        {50'000'000, 50'014'866},
        {150'000'000, 150'044'600},
    };
    for (const auto &[counter, pc] : rows)
        EXPECT_EQ(CounterToPcMinutes(counter), pc) << counter;
}

TEST(RegisterAppend, LinesNewerThanTheFileOldestFirst)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    KeyList keys(3);
    keys[1].Owner = QStringLiteral(" Novák ");
    keys[1].OrdinalNumber = QStringLiteral("2");
    keys[2].OrdinalNumber = QStringLiteral("5"); // no owner
    RegisterAppend in;
    in.newestFirst = {{0, 0, 2}, {12, 0, 3}, {1, 0, 1}, {0, 0, 0}};
    in.pcMinutes = {0, 30, 60, 61};
    in.downloadedAt = {2026, 12, 13, 8, 0};
    in.processedAt = QDateTime(QDate(2026, 12, 13), QTime(9, 41, 17));
    in.newestStored = QDateTime(QDate(2026, 12, 13), QTime(7, 0), Qt::UTC); // same minute as the third
    in.voting = true;
    const QStringList expected = {
        "13.12.2026\t9:41\t@ processed",
        "13.12.2026\t8:00\t@ downloaded",
        "13.12.2026\t7:30\t!13!\t3",
        "13.12.2026\t8:00\tNovák 2\t2",
    };
    EXPECT_EQ(ComposeDownloadLines(in, keys, "processed", "downloaded"), expected);
    EXPECT_EQ(EventOwnerText(keys, 1), "!2! 5");

    in.voting = false;
    in.newestStored = ZeroDate();
    const QStringList lines = ComposeDownloadLines(in, keys, "p", "d");
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[2], "13.12.2026\t6:59\tNovák 2"); // no vote field outside voting mode
    EXPECT_EQ(lines[3], "13.12.2026\t7:00\t!2! 5");
}

TEST(RegisterAppend, EventsLostWhileTheRingWasFull)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // One event a minute. Wrapped: write index 5, so record 5 (reading 5) is
    // the oldest and record 4 (reading 2544) the newest, read out at once;
    // the oldest is 2539 counter minutes, 2540 PC minutes, before 13.12.2026
    // 8:00: 11.12.2026 13:40. Not wrapped: three events, 8:00 back to 7:58.
    ImageBuilder wrapped;
    wrapped.header(5, 2544);
    for (int p = 0; p < RegisterImage::Records; ++p)
        wrapped.event(p, 0, p < 5 ? 2540 + p : p);
    ImageBuilder notWrapped;
    notWrapped.header(3, 102);
    for (int p = 0; p < 3; ++p)
        notWrapped.event(p, 0, 100 + p);
    KeyList keys(2);
    keys[1].Owner = "Ann";

    const QString gap = "11.12.2026\t13:40\t@ " + LoadText(3855).arg("11.12.2026 13:00", "11.12.2026 13:40");
    struct Row {
        const char *why;
        const ImageBuilder &image;
        QByteArray before; // the register file, or nothing
        bool lost;
        QString thirdLine; // what follows the two lines about the download
        int events;
    };
    const Row rows[] = {
        {"full ring, all of it newer than the file", wrapped, "11.12.2026\t13:00\tAnn\r\n", true, gap, 2540},
        {"full ring reaching back over the file", wrapped, "11.12.2026\t13:40\tAnn\r\n", false,
         "11.12.2026\t13:41\tAnn", 2539},
        {"full ring, first download", wrapped, {}, false, "11.12.2026\t13:40\tAnn", 2540},
        {"ring not full", notWrapped, "11.12.2026\t13:00\tAnn\r\n", false, "13.12.2026\t7:58\tAnn", 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        TempDir dir;
        const QString file = dir.file("lock.log");
        if (!r.before.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.before);
        }
        const RegisterStoreResult result = StoreDownloadedRegister(r.image.image(), false, keys, {2026, 12, 13, 8, 0},
                                                                   QDateTime(QDate(2026, 12, 13), QTime(9, 0)), file);
        ASSERT_TRUE(result.ok);
        EXPECT_FALSE(result.counterSuspect);
        EXPECT_EQ(result.lost.has_value(), r.lost);
        if (result.lost) {
            EXPECT_EQ(MomentText(result.lost->newestStored), "11.12.2026 13:00");
            EXPECT_EQ(MomentText(result.lost->oldestRead), "11.12.2026 13:40");
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines =
            Windows1250::decode(f.readAll().mid(r.before.size())).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[2], r.thirdLine);
        EXPECT_EQ(lines.size(), 2 + (r.lost ? 1 : 0) + r.events);
        EXPECT_EQ(lines.last(), "13.12.2026\t8:00\tAnn");
    }

    // A reading at the read-out beyond the counter's range is reported; one
    // behind the newest event's is the counter starting again, and is not.
    const struct {
        int reading;
        bool voting;
        bool suspect;
    } readings[] = {{1000, false, false}, {32767, false, false}, {40000, false, true}, {8192, true, true}};
    for (const auto &c : readings) {
        ImageBuilder image = wrapped;
        image.header(5, c.reading);
        TempDir dir;
        EXPECT_EQ(StoreDownloadedRegister(image.image(), c.voting, keys, {2026, 12, 13, 8, 0},
                                          QDateTime(QDate(2026, 12, 13), QTime(9, 0)), dir.file("lock.log"))
                      .counterSuspect,
                  c.suspect)
            << c.reading;
    }
}

// A download moment the calendar lacks (labels read as 0 gave 31.12.-0001)
// or a processing moment without a date is refused before anything is
// written: such a line would stop every later download. West of Greenwich
// the event of 1900 is still in 1901 by UTC; its line would not be.
TEST(RegisterAppend, RefusesMomentsThatAreNoRealDate)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    for (const char *zone : {"Europe/Bratislava", "America/New_York"}) {
        SCOPED_TRACE(zone);
        const ZoneGuard inZone(zone);
        ImageBuilder image;
        image.header(1, 100);
        image.event(0, 1, 90);
        const KeyList keys{KeyRecord{}, KeyRecord{}};
        const QDateTime processed(QDate(2026, 12, 13), QTime(9, 0));
        const struct {
            DateParts downloaded;
            QDateTime processed;
        } rows[] = {{{0, 0, 0, 0, 0}, processed},
                    {{1900, 12, 31, 23, 59}, processed},
                    {{2026, 12, 13, 8, 0}, QDateTime()},
                    {{1901, 1, 1, 0, 5}, processed}}; // the event falls in 1900
        for (const auto &r : rows) {
            SCOPED_TRACE(r.downloaded.year);
            TempDir dir;
            const QString file = dir.file("lock.log");
            const RegisterStoreResult result =
                StoreDownloadedRegister(image.image(), false, keys, r.downloaded, r.processed, file);
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(result.stopped);
            EXPECT_TRUE(result.error.startsWith(LoadText(4760).section("%1", 0, 0))) << result.error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
}

TEST(RegisterFile, NewestStoredMomentFromTheLastLine)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    TempDir dir;
    struct Row {
        const char *name;
        QByteArray content;
        QDateTime moment;
        bool read = true; // a line whose date is known, or no line at all
    };
    const QDateTime zero = ZeroDate();
    const Row rows[] = {
        {"event line", "1.2.2026\t7:00\ta\r\n13.12.2026\t8:05\tb\r\n",
         QDateTime(QDate(2026, 12, 13), QTime(8, 5), Qt::UTC)},
        {"the only line has no line end", "13.12.2026\t8:05\tb", zero},
        {"time that cannot be read", "13.12.2026\tlater\tb\r\n", zero, false},
        {"one TAB: date and event", "13.12.2026\tb\r\n", zero, false},
        {"last line not a date", "13.12.2026\t8:05\tb\r\nrubbish\r\n", zero, false},
        {"blank lines at the end are passed over", "13.12.2026\t8:05\tb\r\n\r\n \r\n",
         QDateTime(QDate(2026, 12, 13), QTime(8, 5), Qt::UTC)},
        {"empty file", "", zero},
        {"only a line end", "\r\n", zero},
        {"last line longer than one read", "13.12.2026\t8:05\t" + QByteArray(10000, 'x') + "\r\n",
         QDateTime(QDate(2026, 12, 13), QTime(8, 5), Qt::UTC)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.path() + "/r.log";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(r.content);
        f.close();
        const NewestStored s = NewestStoredMoment(path);
        EXPECT_TRUE(s.readable);
        EXPECT_EQ(s.moment, r.moment);
        EXPECT_EQ(s.momentRead || !s.hasLine, r.read);
    }
    EXPECT_EQ(NewestStoredMoment(dir.path() + "/missing.log").moment, zero);
    // A folder in place of the file cannot be read: the download must not guess.
    EXPECT_FALSE(NewestStoredMoment(dir.path()).readable);
}

TEST(RegisterFile, WrittenByTheWindowsProgram)
{
    // Slovak regional settings of the Windows program: "d. M. yyyy" and "H:mm",
    // owners in Windows-1250.
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    const QString path = QStringLiteral(ZOR_TEST_DATA "/windows_register.log");
    const NewestStored s = NewestStoredMoment(path);
    ASSERT_TRUE(s.readable);
    EXPECT_EQ(s.moment, QDateTime(QDate(2025, 11, 4), QTime(17, 42), Qt::UTC));
}

TEST(RegisterFile, AppendAllOrNothing)
{
    TempDir dir;
    const QString path = dir.path() + "/r.log";
    QString error;
    ASSERT_TRUE(AppendRegisterLines(path, {"a\tb\tŽofia", "c"}, &error));
    ASSERT_TRUE(AppendRegisterLines(path, {"d"}, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\tb\t\x8E"
                                      "ofia\r\nc\r\nd\r\n"));
    f.close();

    // The disk fills up in the middle of the write: the file keeps its old length.
    const qint64 before = QFileInfo(path).size();
    FileSizeLimit fullDisk(rlim_t(before + 10));
    const bool ok = AppendRegisterLines(path, {QString(100, 'x')}, &error);
    fullDisk.lift();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), before);

    // A file that cannot be opened is left alone and nothing is created in its place.
    EXPECT_FALSE(AppendRegisterLines(dir.path(), {"x"}, &error));
    EXPECT_FALSE(AppendRegisterLines(dir.path() + "/no/such/r.log", {"x"}, &error));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/no"));
}
