/*
 * Tests vote counting from a register. EvaluateVotes reads tab-separated date, time, owner and
 * vote lines from a device and keeps, for each key of the working list, its last vote inside the
 * interval. VoteReportLines turns the result into text lines, VoteReportPrintout turns those lines
 * into formatted runs, and CheckVoteInterval parses an interval given as text. The fixture sets
 * DateFormats to the Slovak locale before each test and back to the system locale afterwards, so
 * dates print as 1.3.2026 23:59 and percentages with a decimal comma.
 */
#include "register/printout.h"
#include "reports/vote_statistics.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/locale_guard.h"
#include "support/qstring_print.h"
#include "texts/load_text.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

class VoteStatistics : public ::testing::Test {
protected:
    void SetUp() override { DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia)); }
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }
};

// Builds a key record from owner, ordinal and voting right. The register names such a key by its
// owner, followed by a blank and the ordinal when there is one, as "Novák 2" below.
KeyRecord key(const QString &owner, const QString &ordinal, bool votingRight)
{
    KeyRecord k;
    k.Owner = owner;
    k.OrdinalNumber = ordinal;
    k.VotingRight = votingRight;
    return k;
}

// Each line is encoded as Windows-1250 and ended with CRLF, as the register file is written.
QByteArray registerOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += Windows1250::encode(line) + "\r\n";
    return bytes;
}

// Feeds the bytes through an in-memory QBuffer opened read-only, so EvaluateVotes reads them as it
// would the register file. A false return fails the test, but the result is still returned.
VoteResult evaluate(const QByteArray &registerBytes, const KeyList &working, const QDateTime &start,
                    const QDateTime &finish)
{
    QBuffer buffer;
    buffer.setData(registerBytes);
    buffer.open(QIODevice::ReadOnly);
    VoteResult result;
    EXPECT_TRUE(EvaluateVotes(buffer, working, start, finish, result));
    return result;
}

// The interval most tests use: 10:00 to 23:59 on 1.3.2026.
const QDateTime kMorning(QDate(2026, 3, 1), QTime(10, 0));
const QDateTime kDayEnd(QDate(2026, 3, 1), QTime(23, 59));

} // namespace

TEST_F(VoteStatistics, LastVoteInTheIntervalCountsPerKey)
{
    // Working list in owner order; the register names keys as the download writes them.
    const KeyList working = VoteWorkingKeyList({KeyRecord{}, key("Zima", "", true), key("Novák", "", true),
                                                key("Novák", "2", true), key("Kráľ", "", false), key("Lipa", "", false),
                                                key("Ďurica", "", true), key("Beňo", "", true)});
    // VoteWorkingKeyList sorts the records by owner after the empty record at index 0, so Beňo and
    // Ďurica come first although they are given last.
    ASSERT_EQ(working[1].Owner, QString::fromUtf8("Beňo"));
    ASSERT_EQ(working[2].Owner, QString::fromUtf8("Ďurica"));
    const QByteArray reg = registerOf({
        QString::fromUtf8("1.3.2026\t9:59\tBeňo\t2"),     // before the interval
        QString::fromUtf8("1.3.2026\t10:00\tNovák\t2"),   // yes ...
        QString::fromUtf8("1.3.2026\t10:05\tNovák\t1"),   // ... then no: counts as no
        QString::fromUtf8("1.3.2026\t10:00\tNovák 2\t2"), // yes, no, then cancel: no vote
        QString::fromUtf8("1.3.2026\t10:05\tNovák 2\t1"), QString::fromUtf8("1.3.2026\t10:07\tNovák 2\t3"),
        QString::fromUtf8("1.3.2026\t10:10\tNovák\t0"),    // vote 0 changes nothing
        QString::fromUtf8("1.3.2026\t10:20\tnovák\t2"),    // other letter case: another owner
        QString::fromUtf8("1.3.2026\t10:20\tNovák  2\t2"), // extra blank: another owner
        QString::fromUtf8("1.3.2026\t11:00\tKráľ\t2"),     // voted without a voting right
        QString::fromUtf8("1.3.2026\t11:00\tĎurica\t2"),
        QString::fromUtf8("1.3.2026\t23:59\tZima\t1"),  // the last minute is inside
        QString::fromUtf8("2.3.2026\t0:00\tĎurica\t1"), // after the interval
        QString::fromUtf8("1.3.2026\t12:00\t@ Čas spracovania\t2"),
        QString::fromUtf8("x.3.2026\t12:00\tBeňo\t2"), // a date that does not read: left out
    });
    // Votes read 2 as yes, 1 as no and 3 as a cancel. Only the last vote of each key inside the
    // interval counts, and both ends of the interval are inside.
    const VoteResult r = evaluate(reg, working, kMorning, kDayEnd);

    // Beňo, Ďurica, Kráľ, Lipa, Novák, Novák 2, Zima
    const QStringList expected{LoadText(3501), LoadText(3502), LoadText(2911) + LoadText(3502),
                               QString(),      LoadText(3503), LoadText(3501),
                               LoadText(3503)};
    // Beňo's only readable vote lies before the interval, so Beňo shares the no-vote status of
    // Novák 2. Kráľ's yes gets text 2911 in front, and Lipa, with neither a right nor a vote, gets
    // an empty status.
    EXPECT_EQ(r.statuses, expected);
    // Only keys with a voting right are counted. Yes is Ďurica, no is Novák and Zima, and no vote
    // is Beňo and Novák 2, making a total of 5 of the 7 keys. Kráľ's yes is left out.
    EXPECT_EQ(r.yes, 1);
    EXPECT_EQ(r.no, 2);
    EXPECT_EQ(r.noVote, 2);
    EXPECT_EQ(r.total, 5);
    EXPECT_EQ(r.keys, 7);
}

TEST_F(VoteStatistics, KeysSharingANameShareTheVote)
{
    const KeyList working{KeyRecord{}, key("Novák", "", true), key("Novák", "", true)};
    // One register line matches both keys named Novák, so each key counts a yes.
    const VoteResult r = evaluate(registerOf({QString::fromUtf8("1.3.2026\t10:00\tNovák\t2")}), working,
                                  kMorning.addSecs(-3600), kDayEnd);
    EXPECT_EQ(r.yes, 2);
}

TEST_F(VoteStatistics, ReportWithAndWithoutNames)
{
    const KeyList working{KeyRecord{}, key("Beňo", "", true), key("Dlhé meno majiteľa, ktoré sa nezmestí", "12", true),
                          key("Kráľ", "3", false)};
    VoteResult r;
    // Statuses are given by hand in working-list order, skipping the empty record at index 0.
    r.statuses = QStringList{LoadText(3502), LoadText(3503), QString()};
    r.yes = 1;
    r.no = 1;
    r.total = 2;
    r.keys = 3;
    const QString heading = LoadText(2916) + QStringLiteral(" Dom 5");

    // Each key line pads owner and ordinal to 30 characters, cutting longer ones, then adds a
    // blank and the status. Yes, no and no vote are shares of total (1 of 2 is 50,0%), while
    // voting right is total as a share of keys (2 of 3 is 66,7%).
    const QStringList withNames = VoteReportLines(heading, kMorning, kDayEnd, working, r, true);
    const QStringList expected{
        heading,
        QStringLiteral("Start of voting:1.3.2026 10:00"),
        QStringLiteral("End of voting:1.3.2026 23:59"),
        QString(),
        QStringLiteral("Printout based on owner:"),
        QString::fromUtf8("Beňo                           Yes"),
        QString::fromUtf8("Dlhé meno majiteľa, ktoré sa n No"), // name and ordinal cut to 30
        QString::fromUtf8("Kráľ 3                         "),
        QString(),
        QStringLiteral("Result:"),
        QStringLiteral("Yes:1(50,0%)"),
        QStringLiteral("No:1(50,0%)"),
        QStringLiteral("No vote:0(0,0%)"),
        QStringLiteral("Voting right:2(66,7%)"),
    };
    EXPECT_EQ(withNames, expected);

    QStringList withoutNames = expected;
    // Without names, the five lines from "Printout based on owner:" through the blank after the
    // last key are left out.
    withoutNames.remove(4, 5);
    EXPECT_EQ(VoteReportLines(heading, kMorning, kDayEnd, working, r, false), withoutNames);
}

TEST_F(VoteStatistics, PercentagesRoundHalfUpAndSurviveNothingToCount)
{
    const KeyList none{KeyRecord{}};
    // With nothing to count, every percentage prints 0,0% instead of dividing by zero.
    VoteResult r = evaluate(registerOf({}), none, kMorning, kDayEnd);
    EXPECT_EQ(r.total, 0);
    QStringList lines = VoteReportLines(QString(), kMorning, kDayEnd, none, r, true);
    EXPECT_EQ(lines.mid(lines.size() - 4),
              (QStringList{"Yes:0(0,0%)", "No:0(0,0%)", "No vote:0(0,0%)", "Voting right:0(0,0%)"}));

    // 1 of 8 is 12.5 %, 1 of 16 is 6.25 %: halves go up.
    r = VoteResult{};
    r.yes = 1;
    r.noVote = 15;
    r.total = 16;
    // The total is 16 of 128 keys, 12.5 %, while yes is 1 of 16, 6.25 %, and no vote is 15 of 16,
    // 93.75 %. Each of these rounds its half up at one decimal.
    r.keys = 8 * 16;
    // Without names the lines are heading, start, end, blank and "Result:", so indexes 5, 7 and 8
    // hold yes, no vote and voting right.
    lines = VoteReportLines(QString(), kMorning, kDayEnd, none, r, false);
    EXPECT_EQ(lines[5], QStringLiteral("Yes:1(6,3%)"));
    EXPECT_EQ(lines[7], QStringLiteral("No vote:15(93,8%)"));
    EXPECT_EQ(lines[8], QStringLiteral("Voting right:16(12,5%)"));
}

TEST_F(VoteStatistics, IntervalChecks)
{
    struct Case {
        const char *start;
        const char *finish;
        VoteIntervalCheck::Problem problem;
        int message;
    };
    // A date without a time is accepted. 31.2 is no date and 24:30 no time, and a start equal to
    // or after the finish is refused. Each problem has its own message text, and a good interval
    // has none.
    const Case cases[] = {
        {"1.3.2026 0:00", "1.3.2026 23:59", VoteIntervalCheck::Problem::None, 0},
        {"1.3.2026", "2.3.2026", VoteIntervalCheck::Problem::None, 0},
        {"31.2.2026 0:00", "1.3.2026 23:59", VoteIntervalCheck::Problem::BadStart, 2905},
        {"1.3.2026 0:00", "1.3.2026 24:30", VoteIntervalCheck::Problem::BadFinish, 2906},
        {"1.3.2026 10:00", "1.3.2026 10:00", VoteIntervalCheck::Problem::StartNotBeforeFinish, 2907},
        {"2.3.2026 10:00", "1.3.2026 10:00", VoteIntervalCheck::Problem::StartNotBeforeFinish, 2907},
    };
    for (const Case &c : cases) {
        const VoteIntervalCheck check = CheckVoteInterval(c.start, c.finish);
        EXPECT_EQ(check.problem, c.problem) << c.start << " / " << c.finish;
        EXPECT_EQ(check.message(), c.message ? LoadText(c.message) : QString()) << c.start;
    }
    EXPECT_EQ(VoteIntervalText(kDayEnd), QStringLiteral("1.3.2026 23:59"));
    // 86340 s is 23 h 59 min, so the start is midnight of the same day, and the text
    // VoteIntervalText makes reads back to the same finish.
    EXPECT_EQ(CheckVoteInterval(VoteIntervalText(kDayEnd.addSecs(-86340)), VoteIntervalText(kDayEnd)).finish, kDayEnd);
}

TEST_F(VoteStatistics, PrintoutHasABoldHeadingAndNoNamesHeading)
{
    const QStringList lines{"Vote statistic: Dom 5",
                            "Start of voting:1.3.2026 10:00",
                            "End of voting:1.3.2026 23:59",
                            "",
                            "Printout based on owner:",
                            "Beňo  Yes",
                            "",
                            "Result:"};
    // Every line gets a three-space indent, except for an empty line inserted after the heading,
    // and the "Printout based on owner:" line is dropped.
    const Printout p = VoteReportPrintout(lines, true);
    EXPECT_EQ(p.plainLines(),
              (QStringList{"   Vote statistic: Dom 5", "", "   Start of voting:1.3.2026 10:00",
                           "   End of voting:1.3.2026 23:59", "   ", "   Beňo  Yes", "   ", "   Result:"}));
    // The heading is bold at 18 point, the inserted line under it keeps 18 point, and the text
    // after it is plain 12 point.
    ASSERT_GE(p.runs().size(), 3);
    EXPECT_TRUE(p.runs()[0].bold);
    EXPECT_EQ(p.runs()[0].pointSize, 18.0);
    EXPECT_EQ(p.runs()[1].pointSize, 18.0); // the empty line under the heading
    EXPECT_FALSE(p.runs()[2].bold);
    EXPECT_EQ(p.runs()[2].pointSize, 12.0);
}

TEST_F(VoteStatistics, RegisterOfAnotherRegionReadAndUnreadableLinesCounted)
{
    // A Slovak register read with the desktop in US English: every vote
    // counts; lines that read in no style are counted, not silently dropped.
    const LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const KeyList working = VoteWorkingKeyList({KeyRecord{}, key("Ann", "", true), key("Bob", "", true)});
    // "1. 3. 2026" with blanks still reads. The cut line and the "sometime" date are counted as
    // unreadable, while the "@" line counts neither as a vote nor as unreadable.
    const QByteArray reg = registerOf({
        "1. 3. 2026\t10:00\tAnn\t2",
        "1.3.2026\t11:00\tBob\t1",
        "1.3.2026\t11:0", // an append cut short
        "sometime\t11:00\tBob\t2",
        "1.3.2026\t12:00\t@ system line",
    });
    const VoteResult r = evaluate(reg, working, kMorning, kDayEnd);
    EXPECT_EQ(r.yes, 1);
    EXPECT_EQ(r.no, 1);
    EXPECT_EQ(r.noVote, 0);
    EXPECT_EQ(r.unreadable, 2);
    const QStringList lines = VoteReportLines("h", kMorning, kDayEnd, working, r, false);
    // The report ends with text 4103 filled with the unreadable count.
    EXPECT_EQ(lines.last(), LoadText(4103).arg(2));
}
