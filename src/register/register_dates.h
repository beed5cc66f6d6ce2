#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QIODevice>
#include <QString>
#include <QTime>

// The dates and times of a register file as the program and the Windows
// program write them under any regional setting: "3.11.2025", "3. 11. 2025",
// "11/3/2025" with "4:05 PM", "03/11/2025" with "16:05", "2025-11-03". They
// are read the same whatever the desktop's language; only which of day and
// month comes first in a date with slashes needs telling.

enum class SlashOrder { Unknown, DayFirst, MonthFirst };

// What one date says by itself: a slash date whose first number is above 12
// is day first, one whose second is above 12 month first; anything else
// Unknown.
SlashOrder SlashOrderOfDate(QByteArrayView date);
// The order of the regional setting's short date.
SlashOrder RegionalSlashOrder();
// The order the file's own dates show: the first unambiguous date among the
// lines of its first and last few kilobytes, or Unknown. Reads only those.
SlashOrder SlashOrderOfFile(QIODevice &file);
// The first unambiguous date among the lines of a piece of a file.
SlashOrder SlashOrderOfText(QByteArrayView text);

// A date field of a register line; invalid when it is none. An order of
// Unknown is the regional setting's.
QDate ReadRegisterDate(QByteArrayView text, SlashOrder order);
// A time field: hours and minutes, perhaps seconds, perhaps AM or PM. The
// seconds of the day, or -1.
int ReadRegisterTime(QByteArrayView text);

// How a file writes its dates and times, taken from one of its lines, so
// that new lines look like the old ones.
struct RegisterDateStyle {
    QString datePattern; // for QLocale::c(), e.g. "d. M. yyyy"
    QString timePattern; // e.g. "h:mm AP"
    bool isValid() const { return !datePattern.isEmpty() && !timePattern.isEmpty(); }
};
// The style of a line whose date and time read; an invalid style otherwise.
RegisterDateStyle StyleOfLine(QByteArrayView date, QByteArrayView time, SlashOrder order);

// The style of the newest line of a piece of a file whose date and time
// read, with leading zeros as its older lines show them where that line
// leaves it open.
RegisterDateStyle StyleOfText(QByteArrayView text, SlashOrder order);

// The style a new register file is written in: the regional short date and
// time when they are numbers the reader takes back, whatever the desktop's
// language later, and survive Windows-1250; else "d.M.yyyy" and "H:mm".
RegisterDateStyle NewRegisterFileStyle();

// A date and a time in the style, or in the regional format when the style
// is not valid.
QString WriteRegisterDate(const QDate &date, const RegisterDateStyle &style);
QString WriteRegisterTime(const QTime &time, const RegisterDateStyle &style);
