/*
 * Checks how a register line splits into date, time, event and vote, how owner texts and event or
 * system lines are built, and how Printout lays text out in zones and style runs. Each parse row
 * starts from a record with stale date, time and vote, so the expectations show which fields a
 * short line leaves in place. The compose test reads a system line back to check that building and
 * parsing agree.
 */
#include "register/register_line.h"
#include "storage/date_formats.h"
#include "support/locale_guard.h"

#include <gtest/gtest.h>

TEST(RegisterLine, ParseTable)
{
    // One input line, the position passed with it, and the fields expected after parsing.
    struct Row {
        const char *name;
        QString line;
        QString date, time, event;
        int vote;
    };
    const Row rows[] = {
        {"event without vote", "3.2.2026\t7:58\tNovak 2", "3.2.2026", "7:58", "Novak 2", 0},
        {"voting lock", "3.2.2026\t7:58\tNovak\t2", "3.2.2026", "7:58", "Novak", 2},
        {"system line", "3.2.2026\t8:00\t@ Time of data download", "3.2.2026", "8:00", "@ Time of data download", 0},
        {"no TAB keeps date and time", "just text", "old date", "old time", "just text", 0},
        {"fifth field ignored", "d\tt\te\t3\textra", "d", "t", "e", 3},
        {"vote not a number", "d\tt\te\tx", "d", "t", "e", 0},
        {"one TAB: date and event", "d\trest", "d", "old time", "rest", 0},
        {"empty owner slot", "d\tt\t!7! 2\t1", "d", "t", "!7! 2", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RegisterLine rec;
        // Stale values: with no TAB, date and time survive, and with one TAB only the time
        // survives. Vote is reset to 0 in every row whose fourth field is missing or not a number.
        rec.Date = QStringLiteral("old date");
        rec.Time = QStringLiteral("old time");
        rec.Vote = 9;
        // The position is stored as given, whatever the line holds.
        ParseRegisterLine(rec, 1234, r.line);
        EXPECT_EQ(rec.Position, 1234);
        EXPECT_EQ(rec.Date, r.date);
        EXPECT_EQ(rec.Time, r.time);
        EXPECT_EQ(rec.Event, r.event);
        EXPECT_EQ(rec.Vote, r.vote);
    }
}

TEST(RegisterLine, ComposeAndReadBack)
{
    // The expected date and time texts below hold under the Slovak locale.
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    const QDateTime when(QDate(2026, 2, 3), QTime(7, 58, 41));
    // The name is trimmed and the last argument follows after a space, while the number is unused.
    // An empty or blank name becomes "!7!", and an empty last argument adds nothing.
    EXPECT_EQ(RegisterOwnerText(QStringLiteral("  Novák "), 3, QStringLiteral("2")), QStringLiteral("Novák 2"));
    EXPECT_EQ(RegisterOwnerText(QString(), 7, QString()), QStringLiteral("!7!"));
    EXPECT_EQ(RegisterOwnerText(QStringLiteral(" "), 7, QStringLiteral("2")), QStringLiteral("!7! 2"));

    // The bool decides whether the vote is written as a fourth field: false drops 2, true keeps
    // even 0. The seconds of 7:58:41 are dropped.
    EXPECT_EQ(ComposeEventLine(when, QStringLiteral("Novák 2"), false, 2), QStringLiteral("3.2.2026\t7:58\tNovák 2"));
    EXPECT_EQ(ComposeEventLine(when, QStringLiteral("Novák 2"), true, 0), QStringLiteral("3.2.2026\t7:58\tNovák 2\t0"));
    const QString sys = ComposeSystemLine(when, QStringLiteral("Time of data download"));
    EXPECT_EQ(sys, QStringLiteral("3.2.2026\t7:58\t@ Time of data download"));

    RegisterLine rec;
    // Reading the composed system line back must give a record recognised as a system line, whose
    // display text loses the "@ " prefix.
    ParseRegisterLine(rec, 0, sys);
    EXPECT_TRUE(IsSystemLine(rec));
    EXPECT_EQ(EventDisplayText(rec), QStringLiteral("Time of data download"));
}

#include "register/printout.h"

TEST(Printout, ZonesAndLines)
{
    // printLine ends its own line, so the endLine after it yields the empty second line.
    Printout p;
    p.setBold(true);
    p.setPointSize(18);
    p.printLine(QStringLiteral("   Register"));
    p.endLine();
    p.setBold(false);
    p.setPointSize(10);
    p.print(QStringLiteral("   3.2.2026"));
    // From the expected text, zones start at columns 14 and 28: "   3.2.2026" is 11 characters, so
    // 3 spaces pad it to 14.
    p.nextZone();
    p.print(QStringLiteral("7:58"));
    p.nextZone();
    p.print(QStringLiteral("Novak"));
    p.endLine();
    // This text is exactly 14 characters and ends on a zone boundary, yet nextZone still moves on
    // to column 28.
    p.print(QStringLiteral("exactly fourte"));
    p.nextZone();
    p.print(QStringLiteral("x"));
    p.endLine();
    const QStringList expected = {
        QStringLiteral("   Register"),
        QString(),
        QStringLiteral("   3.2.2026   7:58          Novak"),
        QStringLiteral("exactly fourte              x"),
    };
    EXPECT_EQ(p.plainLines(), expected);
    // Each style change opens a run: the first keeps bold at 18 points and the last is plain.
    ASSERT_FALSE(p.runs().isEmpty());
    EXPECT_TRUE(p.runs().first().bold);
    EXPECT_EQ(p.runs().first().pointSize, 18.0);
    EXPECT_FALSE(p.runs().last().bold);
}
