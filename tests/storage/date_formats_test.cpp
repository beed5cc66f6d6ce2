/*
 * Checks DateFormats, which picks date and time patterns from the locale given to setLocale and
 * uses them to format and read texts. The locale is shared by every call, so the fixture restores
 * the system locale after each test. Pinned locales fix the expected patterns. Further cases write
 * moments, pass the texts through the Windows-1250 code page and read them back, then check which
 * variant inputs reading accepts or refuses.
 */
#include "storage/date_formats.h"
#include "storage/date_pattern_written.h"
#include "storage/windows1250.h"

#include <gtest/gtest.h>

namespace {

class DateFormatsTest : public ::testing::Test {
protected:
    // Restores the system locale so that a locale set in one test cannot change the next.
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }
};

} // namespace

TEST_F(DateFormatsTest, PatternsOfPinnedLocales)
{
    struct Case {
        QLocale locale;
        QString shortDate, shortTime, longTime;
        QString writtenDate; // what the lists write: the plain form where the locale's is not numbers alone
    } cases[] = {
        {QLocale(QLocale::Slovak, QLocale::Slovakia), "d.M.yyyy", "H:mm", "H:mm:ss", "d.M.yyyy"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy", "h:mm AP", "h:mm:ss AP", "M/d/yyyy"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.MM.yyyy", "HH:mm", "HH:mm:ss", "dd.MM.yyyy"},
        {QLocale(QLocale::Hungarian, QLocale::Hungary), "yyyy.MM.dd.", "H:mm", "H:mm:ss", "d.M.yyyy"},
        {QLocale::c(), "d MMM yyyy", "HH:mm:ss", "HH:mm:ss", "d.M.yyyy"},
    };
    // The general pattern is always the short date, a blank and the long time. The Hungarian date
    // ends in a dot and the C locale uses a month name, so both have the written form d.M.yyyy.
    for (const Case &c : cases) {
        DateFormats::setLocale(c.locale);
        EXPECT_EQ(DateFormats::shortDatePattern(), c.shortDate) << c.locale.name().toStdString();
        EXPECT_EQ(DateFormats::shortTimePattern(), c.shortTime) << c.locale.name().toStdString();
        EXPECT_EQ(DateFormats::longTimePattern(), c.longTime) << c.locale.name().toStdString();
        EXPECT_EQ(DateFormats::generalPattern(), c.shortDate + " " + c.longTime);
        // A date box shows dates as the lists beside it write them.
        EXPECT_EQ(DateFormats::writtenShortDatePattern(), c.writtenDate) << c.locale.name().toStdString();
    }
}

TEST_F(DateFormatsTest, WrittenTextsReadBack)
{
    // The moments include a leap day, the last second of a year and one second after midnight.
    const QDateTime moments[] = {
        QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1)),
        QDateTime(QDate(2030, 7, 4), QTime(12, 30, 5)),
    };
    // Locales whose texts the code page cannot hold (other scripts, other
    // digits) or that are not plain numbers (month names, "16.05" times, a
    // date ending in a dot) write day, month and year in digits and a
    // 24-hour time instead; so does a desktop without a chosen locale.
    struct Expect {
        QLocale locale;
        // The expected texts cover only the first moment; the others are checked by reading their
        // texts back.
        QString general0, shortDate0, shortTime0;
    } locales[] = {
        {QLocale(QLocale::Slovak, QLocale::Slovakia), "14.3.2026 10:00:00", "14.3.2026", "10:00"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/14/2026 10:00:00 AM", "3/14/2026", "10:00 AM"},
        {QLocale(QLocale::Bulgarian, QLocale::Bulgaria), "14.3.2026 10:00:00", "14.3.2026", "10:00"},
        {QLocale(QLocale::Greek, QLocale::Greece), "14.3.2026 10:00:00", "14/3/2026", "10:00"},
        {QLocale(QLocale::Arabic, QLocale::Egypt), "14.3.2026 10:00:00", "14.3.2026", "10:00"},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "14.3.2026 10:00:00", "14.3.2026", "10:00"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "14.3.2026 10:00:00", "14.3.2026", "10:00"},
        {QLocale::c(), "14.3.2026 10:00:00", "14.3.2026", "10:00:00"},
    };
    for (const Expect &e : locales) {
        SCOPED_TRACE(e.locale.name().toStdString());
        DateFormats::setLocale(e.locale);
        EXPECT_EQ(DateFormats::formatGeneral(moments[0]), e.general0);
        EXPECT_EQ(DateFormats::formatShortDate(moments[0].date()), e.shortDate0);
        EXPECT_EQ(DateFormats::formatShortTime(moments[0].time()), e.shortTime0);
        // A text must come out of the Windows-1250 encode and decode unchanged, as it would after
        // being stored in that code page.
        auto throughFile = [](const QString &text) {
            const QString stored = Windows1250::decode(Windows1250::encode(text));
            EXPECT_EQ(stored, text);
            return stored;
        };
        for (const QDateTime &m : moments) {
            const QString text = throughFile(DateFormats::formatGeneral(m));
            EXPECT_EQ(DateFormats::parseGeneral(text), m) << text.toStdString();
            EXPECT_EQ(DateFormats::parseShortDate(throughFile(DateFormats::formatShortDate(m.date()))), m.date());
            const QString shortTime = throughFile(DateFormats::formatShortTime(m.time()));
            // The short time has no seconds, so the parsed time is formatted again and compared
            // with the text, not with the moment.
            EXPECT_EQ(DateFormats::formatShortTime(DateFormats::parseTime(shortTime)), shortTime);
        }
    }
}

TEST_F(DateFormatsTest, ReadingAcceptsVariants)
{
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    const QDate date(2026, 3, 5);
    const QDateTime moment(date, QTime(9, 15, 2));
    EXPECT_EQ(DateFormats::parseShortDate("5. 3. 2026"), date); // Qt's own pattern, with its blanks
    EXPECT_EQ(DateFormats::parseShortDate("05.03.2026"), date);
    EXPECT_EQ(DateFormats::parseShortDate(" 5.3.2026 "), date);
    EXPECT_EQ(DateFormats::parseGeneral("5.3.2026 9:15:02"), moment);
    EXPECT_EQ(DateFormats::parseGeneral("5. 3. 2026 9:15:02"), moment);
    EXPECT_EQ(DateFormats::parseGeneral("5.3.2026 9:15"), QDateTime(date, QTime(9, 15)));
    EXPECT_EQ(DateFormats::parseGeneral("5.3.2026"), QDateTime(date, QTime(0, 0)));
    // Refused under the Slovak locale: empty text, letters, day 32, hour 25, and a date split by
    // slashes.
    for (const char *bad : {"", "abc", "32.1.2026", "5.3.2026 25:00:00", "3/5/2026"}) {
        EXPECT_FALSE(DateFormats::parseGeneral(bad).isValid()) << bad;
    }
    // A year-first date is not read as a short date.
    EXPECT_FALSE(DateFormats::parseShortDate("2026-03-05").isValid());

    DateFormats::setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // PM adds twelve hours, so 9:15:02 PM reads as 21:15:02.
    EXPECT_EQ(DateFormats::parseGeneral("3/5/2026 9:15:02 PM"), QDateTime(date, QTime(21, 15, 2)));
    // What earlier versions wrote under a desktop without a chosen locale.
    EXPECT_EQ(DateFormats::parseGeneral("5 Mar 2026 09:15:02"), moment);
    EXPECT_EQ(DateFormats::parseTime("9:15 AM"), QTime(9, 15));
}
