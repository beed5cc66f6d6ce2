#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// The platform's short date, short time and general date formats, taken from
// the locale with a four-digit year and without the blanks Qt puts after date
// separators (sk_SK: d.M.yyyy H:mm; en_US: M/d/yyyy h:mm AP). What is written
// is read back; reading also accepts the same patterns with those blanks.
namespace DateFormats {

void setLocale(const QLocale &locale); // defaults to QLocale::system()
QLocale locale();

QString shortDatePattern();
QString shortTimePattern();
QString longTimePattern(); // with seconds
QString generalPattern();  // short date, blank, time with seconds

QString formatShortDate(const QDate &date);
QString formatShortTime(const QTime &time);
QString formatGeneral(const QDateTime &dateTime);

QDate parseShortDate(const QString &text);   // invalid QDate when it does not parse
QTime parseTime(const QString &text);        // short or long time
QDateTime parseGeneral(const QString &text); // also accepts a date alone

} // namespace DateFormats
