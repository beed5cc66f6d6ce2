// Which events a register download appends, decided by the unit's ring index
// and the mark the last download left: sequences of touches, downloads and
// clock troubles against the simulated unit, every event stored exactly once
// or the loss said.

#include "register/register_append.h"
#include "register/register_file.h"
#include "sim/lock_unit.h"
#include "storage/windows1250.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"
#include "support/zone_guard.h"
#include "texts/load_text.h"

#include <QFile>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using sim::LockUnit;

constexpr int kOwners = 60;

// The Slovak zone and format, put back afterwards.
class MarkedDownloads : public ::testing::Test {
public:
    void SetUp() override
    {
        if (const char *tz = std::getenv("TZ"))
            oldTz_ = std::string(tz);
        setenv("TZ", "Europe/Bratislava", 1);
        tzset();
        for (int i = 1; i <= kOwners; ++i) {
            KeyRecord key;
            key.Owner = QStringLiteral("K%1").arg(i);
            keys.append(key);
        }
        unit.setCounter(1000);
    }
    void TearDown() override
    {
        if (oldTz_)
            setenv("TZ", oldTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Time passes for the unit and, `pcOff` apart, for the PC.
    void wait(qint64 seconds)
    {
        unit.advanceTime(seconds * 1000);
        pc = pc.addSecs(seconds);
    }
    // n touches, `gap` seconds apart, by owners in turn.
    void touch(int n = 1, qint64 gap = 60)
    {
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                wait(gap);
            const int slot = touches.size() % kOwners;
            unit.recordEvent(slot, unit.counter(), 0);
            touches.append(QStringLiteral("K%1").arg(slot + 1));
        }
    }
    RegisterStoreResult download()
    {
        RegisterImage image;
        image.bytes = unit.registerImage();
        const QDateTime at(pc.date(), QTime(pc.time().hour(), pc.time().minute()), Qt::UTC);
        const RegisterStoreResult result = StoreDownloadedRegister(
            image, false, keys, DateParts::fromDateTime(at), at, dir.file("Pine.log"), {},
            [this](const QString &) {
                ++appendAnywayAsked;
                return false;
            },
            [this](const QString &) {
                ++disagreementAsked;
                return DisagreementAnswer::AsRead;
            },
            mark);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        if (result.newMark)
            mark = result.newMark;
        return result;
    }
    // The owners of the file's event lines, in file order.
    QStringList storedOwners() const
    {
        QStringList owners;
        for (const QString &line : lines()) {
            const QString event = line.section(u'\t', 2, 2);
            if (!event.startsWith(QStringLiteral("@ ")))
                owners << event;
        }
        return owners;
    }
    QStringList lines() const
    {
        QFile f(dir.file("Pine.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList all = Windows1250::decode(f.readAll()).split(QStringLiteral("\r\n"));
        all.removeLast();
        return all;
    }

    const LocaleGuard locale{QLocale(QLocale::Slovak, QLocale::Slovakia)};
    TempDir dir;
    LockUnit unit;
    KeyList keys{KeyRecord{}};
    QDateTime pc{QDate(2026, 3, 10), QTime(8, 0, 5), Qt::UTC}; // the PC's wall clock
    std::optional<DownloadMark> mark;
    QStringList touches;
    int appendAnywayAsked = 0;
    int disagreementAsked = 0;

private:
    std::optional<std::string> oldTz_;
};

} // namespace

TEST_F(MarkedDownloads, EveryEventOnceWhateverThePcClockSays)
{
    // Each step: what happens before a download. The PC's clock moving on its
    // own (behind, ahead, set back) must change nothing about which events are
    // stored.
    struct Case {
        const char *name;
        std::function<void(MarkedDownloads &)> between;
    };
    const std::vector<Case> cases = {
        {"nothing new", [](MarkedDownloads &) {}},
        {"a touch 40 s after a download", [](MarkedDownloads &t) { t.wait(40), t.touch(); }},
        {"two touches in one minute", [](MarkedDownloads &t) { t.wait(5), t.touch(2, 20); }},
        {"PC 10 min behind", [](MarkedDownloads &t) { t.pc = t.pc.addSecs(-600), t.wait(30), t.touch(2); }},
        {"PC 5 min ahead", [](MarkedDownloads &t) { t.pc = t.pc.addSecs(300), t.wait(30), t.touch(1); }},
        {"PC set back two hours", [](MarkedDownloads &t) { t.pc = t.pc.addSecs(-7200), t.wait(90), t.touch(3); }},
        {"ring fills", [](MarkedDownloads &t) { t.wait(60), t.touch(1500, 60); }},
        {"ring wraps", [](MarkedDownloads &t) { t.wait(60), t.touch(1500, 60); }},
        {"nothing new again", [](MarkedDownloads &t) { t.wait(10); }},
        {"a touch at once", [](MarkedDownloads &t) { t.touch(); }},
    };
    touch(3, 50);
    download();
    for (const Case &c : cases) {
        c.between(*this);
        const RegisterStoreResult result = download();
        EXPECT_EQ(result.verdict, MarkVerdict::Continued) << c.name;
        EXPECT_FALSE(result.lost) << c.name;
        ASSERT_EQ(storedOwners(), touches) << c.name;
    }
    EXPECT_EQ(appendAnywayAsked + disagreementAsked, 0);
}

TEST_F(MarkedDownloads, AMarkOfAnEmptyRing)
{
    EXPECT_EQ(download().verdict, MarkVerdict::NoMark);
    wait(60);
    touch(2);
    const RegisterStoreResult result = download();
    EXPECT_EQ(result.verdict, MarkVerdict::Continued);
    EXPECT_EQ(storedOwners(), touches);
}

TEST_F(MarkedDownloads, MoreThanARingSinceTheMarkSaysWhatWasLost)
{
    touch(10);
    download();
    wait(3600);
    touch(2600, 30);
    const RegisterStoreResult result = download();
    EXPECT_EQ(result.verdict, MarkVerdict::Overrun);
    ASSERT_TRUE(result.lost);
    // The first ten, then the newest 2540: the 60 between are gone.
    EXPECT_EQ(storedOwners(), touches.mid(0, 10) + touches.mid(70));
    const QStringList file = lines();
    const qsizetype lostLine = file.size() - 2540 - 1;
    EXPECT_TRUE(file.at(lostLine).contains(LoadText(3855).section(u' ', 0, 1))) << file.at(lostLine).toStdString();
    // The line names its moments the way the file writes them.
    EXPECT_TRUE(file.at(lostLine).contains(file.at(lostLine + 1).section(u'\t', 0, 1).replace(u'\t', u' ')));

    wait(60);
    EXPECT_EQ(download().verdict, MarkVerdict::Continued);
    EXPECT_EQ(storedOwners(), touches.mid(0, 10) + touches.mid(70));
}

TEST_F(MarkedDownloads, AMarkThatNoLongerFitsLeavesItToTheTimes)
{
    struct Case {
        const char *name;
        std::function<void(MarkedDownloads &)> between;
        MarkVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"another program appended a line",
         [](MarkedDownloads &t) {
             QFile f(t.dir.file("Pine.log"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("10.3.2026\t8:30\tsomeone\r\n");
         },
         MarkVerdict::FileChanged},
        {"the unit's register was cleared",
         [](MarkedDownloads &t) {
             const int counter = t.unit.counter();
             t.unit = LockUnit();
             t.unit.setCounter(counter);
             t.wait(60);
             t.touch(1);
         },
         MarkVerdict::UnitChanged},
        {"another unit with more records",
         [](MarkedDownloads &t) {
             LockUnit other;
             other.setCounter(t.unit.counter());
             for (int i = 0; i < 20; ++i)
                 other.recordEvent(40, t.unit.counter() - 100 + i, 0);
             t.unit = other;
         },
         MarkVerdict::UnitChanged},
        {"another unit with a full ring of old events",
         [](MarkedDownloads &t) {
             LockUnit other;
             other.setCounter(t.unit.counter());
             for (int i = 0; i < 2600; ++i)
                 other.recordEvent(41, (t.unit.counter() - 30000 + i * 10) & 32767, 0);
             t.unit = other;
         },
         MarkVerdict::UnitChanged},
        {"the counter went back", [](MarkedDownloads &t) { t.unit.setCounter(t.unit.counter() - 40); },
         MarkVerdict::CounterBack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.file("Pine.log"));
        mark.reset();
        unit = LockUnit();
        unit.setCounter(5000);
        touches.clear();
        touch(5);
        wait(3 * 3600);
        ASSERT_EQ(download().verdict, MarkVerdict::NoMark);
        c.between(*this);
        const RegisterStoreResult result = download();
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_TRUE(result.timesDecided);
        // The next download goes by the mark this one left.
        wait(60);
        touch(1);
        const QStringList before = storedOwners();
        EXPECT_EQ(download().verdict, MarkVerdict::Continued);
        EXPECT_EQ(storedOwners(), before + QStringList{touches.last()});
    }
}

TEST(DownloadMark, OnlyTheExactFormReads)
{
    // A zone away from UTC: a moment read as a local time would move.
    const ZoneGuard central("Europe/Bratislava");
    DownloadMark mark;
    mark.writeIndex = 17;
    mark.counter = 31000;
    mark.records = 17;
    mark.newest = QByteArray::fromHex("0A7FFE");
    mark.fileSize = 123456;
    mark.fileEndHash = QByteArray(32, '\x5C');
    mark.downloadUtc = QDateTime(QDate(2026, 12, 14), QTime(1, 32, 51), Qt::UTC);
    mark.order = SlashOrder::MonthFirst;
    const QString text = FormatDownloadMark(mark);
    EXPECT_EQ(ParseDownloadMark(text), mark);
    DownloadMark none = mark;
    none.counter = -1;
    none.records = 0;
    none.writeIndex = 0;
    none.newest.clear();
    none.order = SlashOrder::Unknown;
    EXPECT_EQ(ParseDownloadMark(FormatDownloadMark(none)), none);
    // The moment is UTC on a PC of any zone, also one whose digits name the
    // hour that central Europe skips in spring.
    DownloadMark spring = mark;
    spring.downloadUtc = QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::UTC);
    EXPECT_EQ(ParseDownloadMark(FormatDownloadMark(spring)), spring);

    const QString hash = QString(64, u'5');
    const QStringList unreadable = {
        QString(),
        text.left(text.size() - 1),
        text + ";",
        text + ";D",
        "2" + text.mid(1),
        text.left(text.size() - 1) + "d",
        "1;017;31000;17;0A7FFE;123456;" + hash + ";2026-12-14T01:32:51Z;-", // leading zero
        "1;17;31000;17;0a7ffe;123456;" + hash + ";2026-12-14T01:32:51Z;-",  // lower case
        "1;17;31000;18;0A7FFE;123456;" + hash + ";2026-12-14T01:32:51Z;-",  // 18 records but index 17
        "1;2540;31000;2540;0A7FFE;1;" + hash + ";2026-12-14T01:32:51Z;-",   // index beyond the ring
        "1;17;32768;17;0A7FFE;1;" + hash + ";2026-12-14T01:32:51Z;-",       // counter beyond its range
        "1;0;-;0;0A7FFE;1;" + hash + ";2026-12-14T01:32:51Z;-",             // a newest record of none
        "1;17;-;17;-;1;" + hash + ";2026-12-14T01:32:51Z;-",                // records without a newest
        "1;17;-;17;0A7FFE;-1;" + hash + ";2026-12-14T01:32:51Z;-",
        "1;17;-;17;0A7FFE;1;" + hash.left(62) + ";2026-12-14T01:32:51Z;-",
        "1;17;-;17;0A7FFE;1;" + hash + ";2026-02-30T01:32:51Z;-",
        "1;17;-;17;0A7FFE;1;" + hash + ";2026-12-14 01:32:51;-",
        "1;17;-;17;0A7FFE;1;" + hash + ";2026-12-14T01:32:51;-",       // no zone
        "1;17;-;17;0A7FFE;1;" + hash + ";2026-12-14T02:32:51+01:00;-", // another zone
    };
    for (const QString &bad : unreadable)
        EXPECT_FALSE(ParseDownloadMark(bad)) << bad.toStdString();
}

// A register of slash dates that are all ambiguous, begun on a US desktop and
// downloaded on a British one: the month stays first, as the file began.
TEST_F(MarkedDownloads, TheFilesOrderOfDayAndMonthTravelsWithTheMark)
{
    {
        const LocaleGuard us(QLocale(QLocale::English, QLocale::UnitedStates));
        touch(2);
        download();
    }
    const LocaleGuard british(QLocale(QLocale::English, QLocale::UnitedKingdom));
    wait(120);
    touch(1);
    EXPECT_EQ(download().verdict, MarkVerdict::Continued);
    EXPECT_EQ(storedOwners(), touches);
    for (const QString &line : lines())
        EXPECT_TRUE(line.startsWith(QStringLiteral("3/10/2026\t"))) << line.toStdString();
}
