// Register lines at their true times: two downloads across each change of
// summer time, the file's newest line after a cut, and the download stopping
// rather than guessing what is stored.

#include "register/local_moments.h"
#include "register/register_append.h"
#include "register/register_file.h"
#include "register/register_line.h"
#include "register/register_overlap.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"

#include <QFile>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Runs a test in the Slovak time zone and regional format, and puts back
// what the process had.
class SlovakZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *tz = std::getenv("TZ"))
            oldTz_ = std::string(tz);
        setenv("TZ", "Europe/Bratislava", 1);
        tzset();
        DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    }
    void TearDown() override
    {
        if (oldTz_)
            setenv("TZ", oldTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        DateFormats::setLocale(QLocale::system());
    }

private:
    std::optional<std::string> oldTz_;
};

// The lines one download appends, after its two lines about itself, given the
// real minutes from each event (newest first) back to the download.
QStringList downloadEvents(const QString &file, DateParts downloadedAt, const QVector<qint64> &minutesNewestFirst)
{
    KeyList keys(2);
    keys[1].Owner = QStringLiteral("Ann");
    RegisterAppend in;
    for (qsizetype k = 0; k < minutesNewestFirst.size(); ++k)
        in.newestFirst.append(RegisterRecord{0, 0, 0});
    in.pcMinutes = minutesNewestFirst;
    in.downloadedAt = downloadedAt;
    in.processedAt = downloadedAt.toDateTime();
    const NewestStored stored = NewestStoredMoment(file);
    in.newestStored = stored.moment;
    const QStringList lines = ComposeDownloadLines(in, keys, "p", "d");
    QString error;
    EXPECT_TRUE(AppendRegisterLines(file, lines, &error)) << error.toStdString();
    return lines.mid(2);
}

} // namespace

TEST_F(SlovakZone, WallClockAndTrueMoments)
{
    const auto wall = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
    };
    // Summer time: UTC+2, winter: UTC+1; 2:30 on the autumn night comes
    // twice, on the spring night not at all.
    EXPECT_EQ(WallClockToUtc(wall(2026, 7, 1, 12, 0)), wall(2026, 7, 1, 10, 0));
    EXPECT_EQ(WallClockToUtc(wall(2026, 1, 1, 12, 0)), wall(2026, 1, 1, 11, 0));
    EXPECT_EQ(WallClockToUtc(wall(2026, 10, 25, 2, 30)), wall(2026, 10, 25, 0, 30));
    EXPECT_EQ(WallClockToUtc(wall(2026, 10, 25, 2, 30), true), wall(2026, 10, 25, 1, 30));
    EXPECT_EQ(WallClockToUtc(wall(2026, 3, 29, 2, 30)), wall(2026, 3, 29, 1, 30));
    EXPECT_EQ(UtcToWallClock(wall(2026, 10, 25, 1, 30)), wall(2026, 10, 25, 2, 30));
    EXPECT_EQ(UtcToWallClock(wall(2026, 3, 29, 1, 30)), wall(2026, 3, 29, 3, 30));
}

TEST_F(SlovakZone, TwoDownloadsAcrossEachChangeOfSummerTime)
{
    struct Row {
        const char *change;
        DateParts friday;
        QVector<qint64> fridayMinutes;
        QStringList fridayLines;
        DateParts monday;
        QVector<qint64> mondayMinutes;
        QStringList mondayLines;
    };
    const Row rows[] = {
        // Friday 16:00 winter time is 15:00 UTC; Monday 10:00 summer time is
        // 8:00 UTC. The Friday events lie 3960 and 3930 real minutes before
        // Monday's download; Saturday 10:00 (9:00 UTC) 2820, Sunday 3:30
        // summer time (1:30 UTC) 1830, Monday 9:00 60.
        {"spring",
         {2026, 3, 27, 16, 0},
         {30, 60},
         {"27.3.2026\t15:00\tAnn", "27.3.2026\t15:30\tAnn"},
         {2026, 3, 30, 10, 0},
         {60, 1830, 2820, 3930, 3960},
         {"28.3.2026\t10:00\tAnn", "29.3.2026\t3:30\tAnn", "30.3.2026\t9:00\tAnn"}},
        // Friday 16:00 summer time is 14:00 UTC, Monday 10:00 winter time 9:00
        // UTC. 15:55 on Friday is the newest stored; 16:10, ten minutes after
        // the download, lies 4010 minutes before Monday's; the second 2:30 of
        // Sunday (1:30 UTC) 1890.
        {"autumn",
         {2026, 10, 23, 16, 0},
         {5},
         {"23.10.2026\t15:55\tAnn"},
         {2026, 10, 26, 10, 0},
         {60, 1890, 4010, 4025},
         {"23.10.2026\t16:10\tAnn", "25.10.2026\t2:30\tAnn", "26.10.2026\t9:00\tAnn"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.change);
        TempDir dir;
        const QString file = dir.file("lock.log");
        EXPECT_EQ(downloadEvents(file, r.friday, r.fridayMinutes), r.fridayLines);
        EXPECT_EQ(downloadEvents(file, r.monday, r.mondayMinutes), r.mondayLines);
    }
}

// The file's newest line is the second 2:30 of the autumn night (1:30 UTC),
// after Ann at 2:10 summer time. Read as the first 2:30, the newer 2:50
// would repeat the file's two lines better: only the reading itself, taken
// at its second occurrence, finds the stored event, at no disagreement.
TEST_F(SlovakZone, NewestStoredEventInTheRepeatedAutumnHour)
{
    const auto at = [](int h, int mi) { return QDateTime(QDate(2026, 10, 25), QTime(h, mi), Qt::UTC); };
    const QVector<StoredEvent> stored = {{"Ann", at(2, 30)}, {"Ann", at(2, 10)}};
    const QVector<QDateTime> readUtc = {at(1, 50), at(1, 30), at(0, 10)};
    const StoredEventMatch match = FindStoredEvent(readUtc, {"Ann", "Ann", "Ann"}, stored);
    EXPECT_EQ(match.index, 1);
    EXPECT_EQ(match.storedUtc, at(1, 30));
    EXPECT_EQ(match.disagreement(), 0);
}

TEST(RegisterFile, TornTailCutAtEveryByte)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    const QByteArray before = "1.2.2026\t7:00\ta\r\n";
    const QByteArray line = "13.12.2026\t8:05\tNov\xE1k\r\n";
    for (qsizetype cut = 0; cut <= line.size(); ++cut) {
        SCOPED_TRACE(cut);
        TempDir dir;
        const QString path = dir.file("r.log");
        const QByteArray tail = line.left(cut);
        dir.write("r.log", before + tail);
        const NewestStored s = NewestStoredMoment(path);
        ASSERT_TRUE(s.readable);
        const bool whole = cut == line.size();
        EXPECT_EQ(s.tornTail, cut > 0 && !whole);
        EXPECT_TRUE(s.momentRead);
        EXPECT_EQ(s.moment, whole ? QDateTime(QDate(2026, 12, 13), QTime(8, 5), Qt::UTC)
                                  : QDateTime(QDate(2026, 2, 1), QTime(7, 0), Qt::UTC));
        // The next lines start on a line of their own; the cut part stays.
        QString error;
        ASSERT_TRUE(AppendRegisterLines(path, {"14.12.2026\t9:00\tb"}, &error));
        QByteArray ended = tail;
        if (cut > 0 && !whole)
            ended += tail.endsWith('\r') ? "\n" : "\r\n";
        EXPECT_EQ(dir.read("r.log"), before + ended + "14.12.2026\t9:00\tb\r\n");
        EXPECT_EQ(NewestStoredMoment(path).moment, QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
    }
}

TEST(RegisterAppend, StopsRatherThanGuessWhatIsStored)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // Three events read out at 13.12.2026 8:00, the newest at 8:00.
    QByteArray bytes(RegisterImage::Size, '\xFF');
    bytes[23] = 0;
    bytes[24] = 3;
    bytes[26] = 0;
    bytes[27] = char(102);
    for (int p = 0; p < 3; ++p) {
        const int at = 32 + p * 3;
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = char(100 + p);
    }
    const RegisterImage image{bytes};
    KeyList keys(2);
    keys[1].Owner = "Ann";
    const struct {
        const char *why;
        QByteArray file;
    } rows[] = {
        {"newest line without a date", "1.2.2026\t7:00\ta\r\n#garbage#\r\n"},
        {"newest line with a cut time", "1.2.2026\t7:00\ta\r\n13.12.2026\t8\r\n"},
        {"newest line after the download", "14.12.2026\t7:00\ta\r\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.why);
        TempDir dir;
        dir.write("lock.log", r.file);
        QString asked;
        const RegisterStoreResult no = StoreDownloadedRegister(image, false, keys, {2026, 12, 13, 8, 0},
                                                               QDateTime(QDate(2026, 12, 13), QTime(9, 0)),
                                                               dir.file("lock.log"), {}, [&](const QString &question) {
                                                                   asked = question;
                                                                   return false;
                                                               });
        EXPECT_TRUE(no.stopped);
        EXPECT_FALSE(no.ok);
        EXPECT_EQ(dir.read("lock.log"), r.file);
        const QString newest = Windows1250::decode(r.file.split('\n').at(r.file.count('\n') - 1)).trimmed();
        EXPECT_TRUE(asked.contains(newest)) << asked.toStdString();

        const RegisterStoreResult yes = StoreDownloadedRegister(
            image, false, keys, {2026, 12, 13, 8, 0}, QDateTime(QDate(2026, 12, 13), QTime(9, 0)), dir.file("lock.log"),
            {}, [](const QString &) { return true; });
        EXPECT_TRUE(yes.ok);
        EXPECT_EQ(yes.linesWritten, 5);
        EXPECT_TRUE(dir.read("lock.log")
                        .endsWith("13.12.2026\t7:58\tAnn\r\n13.12.2026\t7:59\tAnn\r\n13.12.2026\t8:00\tAnn\r\n"));
    }
}

TEST(RegisterDates, EveryStyleReadUnderEveryRegionalSetting)
{
    const LocaleGuard putBack;
    // Files as the program and the Windows program write them; the newest
    // line says 16:05, and a new line at 4.11.2025 9:07 must look like it.
    struct Row {
        const char *style;
        QByteArray file;
        QDate date;
        QString newLine;
    };
    const QDate third(2025, 11, 3);
    const Row rows[] = {
        {"Slovak", "2.11.2025\t8:00\ta\r\n3.11.2025\t16:05\tb\r\n", third, "4.11.2025\t9:07\tx"},
        {"Slovak from Windows, with blanks", "2. 11. 2025\t8:00\ta\r\n3. 11. 2025\t16:05\tb\r\n", third,
         "4. 11. 2025\t9:07\tx"},
        {"US English", "10/31/2025\t9:00 PM\ta\r\n11/3/2025\t4:05 PM\tb\r\n", third, "11/4/2025\t9:07 AM\tx"},
        {"24-hour English", "10/31/2025\t21:00\ta\r\n11/3/2025\t16:05\tb\r\n", third, "11/4/2025\t9:07\tx"},
        {"British", "28/02/2026\t09:15\ta\r\n01/03/2026\t16:05\tb\r\n", QDate(2026, 3, 1), "04/11/2025\t09:07\tx"},
        {"ISO", "2025-11-02\t08:00\ta\r\n2025-11-03\t16:05\tb\r\n", third, "2025-11-04\t09:07\tx"},
    };
    const QLocale locales[] = {QLocale(QLocale::Slovak, QLocale::Slovakia),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::English, QLocale::UnitedKingdom)};
    for (const QLocale &locale : locales) {
        DateFormats::setLocale(locale);
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(r.style) + " under " + locale.name().toStdString());
            TempDir dir;
            dir.write("r.log", r.file);
            const NewestStored s = NewestStoredMoment(dir.file("r.log"));
            ASSERT_TRUE(s.momentRead);
            EXPECT_EQ(s.moment, QDateTime(r.date, QTime(16, 5), Qt::UTC));
            EXPECT_EQ(ComposeEventLine(QDateTime(QDate(2025, 11, 4), QTime(9, 7)), "x", false, 0, s.style), r.newLine);
        }
    }

    // Day and month undecided by the file: the regional setting decides.
    const std::pair<QLocale, QDate> undecided[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2026, 1, 3)},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QDate(2026, 3, 1)},
        {QLocale(QLocale::Slovak, QLocale::Slovakia), QDate(2026, 3, 1)},
    };
    for (const auto &[locale, date] : undecided) {
        DateFormats::setLocale(locale);
        TempDir dir;
        dir.write("r.log", "01/03/2026\t16:05\tb\r\n");
        EXPECT_EQ(NewestStoredMoment(dir.file("r.log")).moment, QDateTime(date, QTime(16, 5), Qt::UTC))
            << locale.name().toStdString();
    }

    // What reads and what does not, whatever the setting.
    DateFormats::setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<const char *, int> times[] = {
        {"16:05", 57900},    {"4:05 PM", 57900},  {"4:05PM", 57900}, {"12:30 AM", 1800},
        {"12:30 pm", 45000}, {"16:05:09", 57909}, {"0:00", 0},       {"24:00", -1},
        {"13:05 PM", -1},    {"16:5", -1},        {"16", -1},        {"", -1},
    };
    for (const auto &[text, seconds] : times)
        EXPECT_EQ(ReadRegisterTime(text), seconds) << text;
    const std::pair<const char *, QDate> dates[] = {
        {"3.11.2025", third}, {"3. 11. 2025", third}, {" 3.11.2025 ", third},          {"31.2.2025", QDate()},
        {"3.11", QDate()},    {"3/11-2025", QDate()}, {"3.11.25", QDate(2025, 11, 3)}, {"x.11.2025", QDate()},
    };
    for (const auto &[text, date] : dates)
        EXPECT_EQ(ReadRegisterDate(text, SlashOrder::Unknown), date) << text;
}

namespace {

// A read-out: records in ring order from position 0, the counter's reading at
// the read-out in the header.
struct Event {
    int key; // index into the key list, from 0
    int clock;
    int vote = 0;
};
RegisterImage imageOf(const std::vector<Event> &events, int reading, bool voting)
{
    QByteArray bytes(RegisterImage::Size, '\xFF');
    const int count = int(events.size());
    bytes[23] = char(count >> 8);
    bytes[24] = char(count & 0xFF);
    bytes[26] = char(reading >> 8);
    bytes[27] = char(reading & 0xFF);
    for (int p = 0; p < count; ++p) {
        const Event &e = events[size_t(p)];
        const int at = (p / 10) * 32 + (p % 10) * 3 + 32;
        bytes[at] = char(e.key & 0xFF);
        bytes[at + 1] = char(((e.key >> 1) & 0x80) | (voting ? e.vote << 5 : 0) | (e.clock >> 8));
        bytes[at + 2] = char(e.clock & 0xFF);
    }
    return RegisterImage{bytes};
}

} // namespace

TEST_F(SlovakZone, NewestStoredEventFoundInTheReadOut)
{
    KeyList keys(5);
    keys[1].Owner = "Ann";
    keys[2].Owner = "Bob";
    keys[3].Owner = "Dan";
    keys[4].Owner = "Carl";
    struct Row {
        const char *why;
        bool voting;
        std::vector<Event> events;
        int reading;
        QByteArray file;
        DisagreementAnswer answer;
        qint64 disagreement;
        QStringList appended; // after the two lines about the download
    };
    const Row rows[] = {
        // Ann at 7.12. 6:00, then nothing for 9,000 minutes: the voting
        // counter (8,192 minutes) went round, and Ann comes out 805 minutes
        // before the download. Only Bob is new.
        {"voting lock unread for 9,000 minutes",
         true,
         {{0, 195, 2}, {1, 990, 1}},
         1000,
         "7.12.2026\t6:00\tAnn\t2\r\n",
         DisagreementAnswer::AsRead,
         -8195,
         {"13.12.2026\t11:50\tBob\t1"}},
        // 23 days: round the 32,768-minute counter once.
        {"non-voting lock unread for 23 days",
         false,
         {{0, 4658}, {1, 4990}},
         5000,
         "20.11.2026\t12:00\tAnn\r\n",
         DisagreementAnswer::AsRead,
         -32778,
         {"13.12.2026\t11:50\tBob"}},
        // A counter that keeps true time over 30 days, reckoned as running
        // slow: Ann comes out 13 minutes early, and Bob's two events just
        // after the last download with her. Meeting the stored event puts
        // every event at its true minute.
        {"counter on time over 30 days",
         false,
         {{0, 100}, {1, 110}, {1, 115}, {2, 21705}, {3, 10527}},
         10537,
         "13.11.2026\t12:00\t@ d\r\n13.11.2026\t11:55\tAnn\r\n",
         DisagreementAnswer::MeetStored,
         13,
         {"13.11.2026\t12:05\tBob", "13.11.2026\t12:10\tBob", "28.11.2026\t12:00\tDan", "13.12.2026\t11:50\tCarl"}},
        {"the same, stored as read",
         false,
         {{0, 100}, {1, 110}, {1, 115}, {2, 21705}, {3, 10527}},
         10537,
         "13.11.2026\t12:00\t@ d\r\n13.11.2026\t11:55\tAnn\r\n",
         DisagreementAnswer::AsRead,
         13,
         {"13.11.2026\t11:52\tBob", "13.11.2026\t11:57\tBob", "28.11.2026\t11:54\tDan", "13.12.2026\t11:50\tCarl"}},
        // Two of Ann's events in the minute stored last: the newer one is the
        // file's newest, and Bob in that minute too is new.
        {"same minute",
         false,
         {{0, 990}, {0, 990}, {1, 990}, {1, 995}},
         1000,
         "13.12.2026\t11:50\tAnn\r\n13.12.2026\t11:50\tAnn\r\n",
         DisagreementAnswer::Stop,
         0,
         {"13.12.2026\t11:50\tBob", "13.12.2026\t11:55\tBob"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        TempDir dir;
        dir.write("lock.log", r.file);
        QString asked;
        const RegisterStoreResult result = StoreDownloadedRegister(
            imageOf(r.events, r.reading, r.voting), r.voting, keys, {2026, 12, 13, 12, 0},
            QDateTime(QDate(2026, 12, 13), QTime(12, 1)), dir.file("lock.log"), {}, {}, [&](const QString &question) {
                asked = question;
                return r.answer;
            });
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.disagreement, r.disagreement);
        EXPECT_EQ(asked.isEmpty(), r.disagreement == 0);
        EXPECT_FALSE(result.lost.has_value());
        const QStringList lines =
            Windows1250::decode(dir.read("lock.log").mid(r.file.size())).split("\r\n", Qt::SkipEmptyParts);
        EXPECT_EQ(lines.mid(2), r.appended);
    }
}
