#include "register/date_parts.h"

DateParts DateParts::fromDateTime(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute()};
}

QDateTime DateParts::toDateTime() const
{
    const QDate first(year, month, 1);
    // Wall-clock readings without a time zone, so a change of summer time
    // neither drops nor doubles a moment when comparing.
    return QDateTime(first.addDays(day - 1), QTime(hour, minute), Qt::UTC);
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    default:
        return 0;
    }
}

void SubtractDays(DateParts &parts, qint64 n)
{
    // Day by day, but a whole run inside one month at once: an old register
    // can reach back years.
    while (n > 0) {
        if (parts.day <= 1) {
            if (--parts.month < 1) {
                parts.month = 12;
                --parts.year;
            }
            parts.day = DaysInMonth(parts.year, parts.month);
            --n;
        } else {
            const qint64 step = qMin<qint64>(n, parts.day - 1);
            parts.day -= int(step);
            n -= step;
        }
    }
}

void SubtractHours(DateParts &parts, qint64 n)
{
    if (n > 23) {
        SubtractDays(parts, n / 24);
        n %= 24;
    }
    if (parts.hour < n) {
        SubtractDays(parts, 1);
        parts.hour = int(parts.hour - n + 24);
    } else {
        parts.hour = int(parts.hour - n);
    }
}

void SubtractMinutes(DateParts &parts, qint64 n)
{
    if (n >= 1440) {
        SubtractDays(parts, n / 1440);
        n %= 1440;
    }
    if (n >= 60) {
        SubtractHours(parts, n / 60);
        n %= 60;
    }
    if (parts.minute < n) {
        SubtractHours(parts, 1);
        parts.minute = int(parts.minute - n + 60);
    } else {
        parts.minute = int(parts.minute - n);
    }
}
