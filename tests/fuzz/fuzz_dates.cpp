// Dates and times as the program writes them: whatever parses, formatted
// again, parses to the same moment, in a Slovak and an American setting.
#include "fuzz_target.h"
#include "storage/date_formats.h"

ZOR_FUZZ_TARGET(dates)
{
    // The first byte picks the locale, so an empty input leaves nothing to pick it with.
    if (size < 1)
        return;
    // An odd first byte gives the Slovak setting and an even one the American, so the same text is
    // tried under both.
    DateFormats::setLocale(data[0] & 1 ? QLocale(QLocale::Slovak, QLocale::Slovakia)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
    const QString text = QString::fromUtf8(FuzzBytes(data + 1, size - 1));
    const QDateTime moment = DateFormats::parseGeneral(text);
    if (moment.isValid()) {
        const QDateTime again = DateFormats::parseGeneral(DateFormats::formatGeneral(moment));
        // Only the date and the whole hour, minute and second are compared, so nothing finer than
        // a second is held to the round trip.
        FUZZ_CHECK(again.date() == moment.date());
        FUZZ_CHECK(again.time().hour() == moment.time().hour() && again.time().minute() == moment.time().minute() &&
                   again.time().second() == moment.time().second());
    }
    const QDate day = DateFormats::parseShortDate(text);
    if (day.isValid())
        FUZZ_CHECK(DateFormats::parseShortDate(DateFormats::formatShortDate(day)) == day);
    const QTime time = DateFormats::parseTime(text);
    if (time.isValid()) {
        const QTime back = DateFormats::parseTime(DateFormats::formatShortTime(time));
        // A short time is held to the minute only; its seconds are not compared.
        FUZZ_CHECK(back.hour() == time.hour() && back.minute() == time.minute());
    }
}
