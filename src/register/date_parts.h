#pragma once

#include <QDateTime>

// A calendar moment to the minute as the register download counts it: event
// times are found by stepping back from the download moment. The arithmetic
// only ever moves backwards and knows no century rule for leap years, so that
// the dates come out as the lock's own reckoning would give them.
struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    static DateParts fromDateTime(const QDateTime &moment);
    // The moment these parts name. A day the calendar lacks (29 February 2100)
    // runs on into the next month, as the regional date functions do.
    QDateTime toDateTime() const;
    bool operator==(const DateParts &) const = default;
};

// 31, 30, 29 or 28; every year divisible by 4 is a leap year. 0 for a month
// number outside 1..12.
int DaysInMonth(int year, int month);
void SubtractDays(DateParts &parts, qint64 n);
void SubtractHours(DateParts &parts, qint64 n);
void SubtractMinutes(DateParts &parts, qint64 n);
