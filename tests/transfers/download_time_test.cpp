/*
 * Tests for the download-time text. CheckDownloadTime parses "day.month.year-hour:minute:second"
 * into a result carrying ok, a complaint number and the parsed value. DownloadTimeText writes a
 * time in that same form. An overload of the check that takes a clock also refuses times later
 * than that clock.
 */
#include "transfers/download_time.h"

#include <array>
#include <gtest/gtest.h>

TEST(DownloadTime, CheckTable)
{
    struct Row {
        const char *text;
        int complaint;
    };
    // Blanks around fields and separators are allowed, and fields need no leading zeros. Each row
    // names the complaint for its first fault: a missing dash gives 1404 even though the time is
    // fine. A day that does not exist, in a year outside the range, reports the year (1408) rather
    // than the day (1409). An eleven-digit year also gives 1404.
    const Row rows[] = {
        {"29.2.2004-10:00:00", 0},     {"5.3.2001 - 14:07:09", 0},      {"5.3.2001-14:7:9", 0},
        {" 1 . 1 . 1999 -0:0: 0 ", 0}, {"31.12.2049-23:59:59", 0},      {"", 1402},
        {"x.1.2001-0:0:0", 1402},      {"1..2001-0:0:0", 1403},         {"1.1.2001 23:59:00", 1404},
        {"1.1.-2001-0:0:0", 1404},     {"1.1.2001-:0:0", 1405},         {"1.1.2001-0", 1406},
        {"1.1.2001-0:", 1406},         {"1.1.2001-23:59", 1407},        {"1.1.2001-23:59:5x", 1407},
        {"29.2.2003-10:00:00", 1409},  {"29.2.2100-10:00:00", 1408},    {"1.1.1998-0:0:0", 1408},
        {"1.1.2050-0:0:0", 1408},      {"1.13.2001-0:0:0", 1409},       {"0.1.2001-0:0:0", 1409},
        {"31.4.2001-0:0:0", 1409},     {"1.1.2001-24:00:00", 1410},     {"1.1.2001-23:60:00", 1411},
        {"1.1.2001-23:59:60", 1412},   {"1.1.99999999999-0:0:0", 1404},
    };
    for (const Row &r : rows) {
        const DownloadTimeCheck c = CheckDownloadTime(QString::fromUtf8(r.text));
        EXPECT_EQ(c.complaint, r.complaint) << r.text;
        EXPECT_EQ(c.ok, r.complaint == 0) << r.text;
    }
    // The value holds the numbers as read; blanks and leading zeros do not change them.
    const DownloadTime v = CheckDownloadTime("5.3.2001 - 14:07:09").value;
    EXPECT_EQ((std::array{v.day, v.month, v.year, v.hour, v.minute, v.second}), (std::array{5, 3, 2001, 14, 7, 9}));
}

TEST(DownloadTime, PcTimeWithoutLeadingZeros)
{
    const QString text = DownloadTimeText(QDateTime(QDate(2001, 3, 5), QTime(14, 7, 9)));
    // No leading zeros, and the text passes the same check it will later face.
    EXPECT_EQ(text, "5.3.2001-14:7:9");
    EXPECT_TRUE(CheckDownloadTime(text).ok);
}

TEST(DownloadTime, LaterThanThePcClockIsRefused)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(8, 0, 0));
    // A text equal to the clock passes, and one second later gives 4104.
    const std::pair<const char *, int> rows[] = {
        {"13.12.2026-8:00:00", 0},  {"13.12.2026-7:59:59", 0},    {"13.12.2026-8:00:01", 4104},
        {"14.12.2026-0:0:0", 4104}, {"13.12.2026-8:00:61", 1412}, // what cannot be read is named first
    };
    for (const auto &[text, complaint] : rows)
        EXPECT_EQ(CheckDownloadTime(text, now).complaint, complaint) << text;
}
