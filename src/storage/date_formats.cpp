#include "storage/date_formats.h"

#include <optional>

namespace {

std::optional<QLocale> &pinnedLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

bool isFieldLetter(QChar c)
{
    return c.isLetter();
}

// Qt's patterns may use no-break spaces (U+00A0, U+202F); the files want
// plain blanks, which every code page has.
QString plainBlanks(QString pattern)
{
    pattern.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    return pattern;
}

// Every year field becomes "yyyy".
QString fourDigitYear(const QString &pattern)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (!quoted && c == u'y') {
            while (i < pattern.size() && pattern[i] == u'y')
                ++i;
            out += u"yyyy";
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// "d. M. yyyy" -> "d.M.yyyy": a blank right after a separator goes; blanks
// after a field ("d MMM yyyy") stay.
QString withoutBlanksAfterSeparators(const QString &pattern)
{
    QString out;
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u' ' && !out.isEmpty()) {
            const QChar prev = out.back();
            if (!isFieldLetter(prev) && prev != u' ' && prev != u'\'')
                continue;
        }
        out += c;
    }
    return out;
}

QString qtShortDatePattern()
{
    return fourDigitYear(plainBlanks(DateFormats::locale().dateFormat(QLocale::ShortFormat)));
}

QDateTime parseWith(const QString &text, const QString &pattern)
{
    return DateFormats::locale().toDateTime(text, pattern);
}

QStringList datePatterns()
{
    QStringList patterns{DateFormats::shortDatePattern()};
    const QString spaced = qtShortDatePattern();
    if (!patterns.contains(spaced))
        patterns.append(spaced);
    return patterns;
}

QStringList timePatterns()
{
    QStringList patterns{DateFormats::longTimePattern()};
    const QString shortTime = DateFormats::shortTimePattern();
    if (!patterns.contains(shortTime))
        patterns.append(shortTime);
    return patterns;
}

}  // namespace

namespace DateFormats {

void setLocale(const QLocale &locale)
{
    pinnedLocale() = locale;
}

QLocale locale()
{
    return pinnedLocale().value_or(QLocale::system());
}

QString shortDatePattern()
{
    return withoutBlanksAfterSeparators(qtShortDatePattern());
}

QString shortTimePattern()
{
    return plainBlanks(locale().timeFormat(QLocale::ShortFormat));
}

// The short time with seconds put after the minutes, using the separator that
// stands before the minutes. The locale's long time is no good here: it
// carries the time zone.
QString longTimePattern()
{
    const QString pattern = shortTimePattern();
    bool quoted = false;
    qsizetype minutesEnd = -1;
    QChar separator = u':';
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u's')
            return pattern;  // already has seconds
        if (c == u'm' && minutesEnd < 0) {
            if (i > 0 && !pattern[i - 1].isLetter() && pattern[i - 1] != u' ' && pattern[i - 1] != u'\'')
                separator = pattern[i - 1];
            qsizetype end = i;
            while (end < pattern.size() && pattern[end] == u'm')
                ++end;
            minutesEnd = end;
        }
    }
    if (minutesEnd < 0)
        return pattern + QStringLiteral(":ss");
    return pattern.left(minutesEnd) + separator + QStringLiteral("ss") + pattern.mid(minutesEnd);
}

QString generalPattern()
{
    return shortDatePattern() + u' ' + longTimePattern();
}

QString formatShortDate(const QDate &date)
{
    return locale().toString(date, shortDatePattern());
}

QString formatShortTime(const QTime &time)
{
    return locale().toString(time, shortTimePattern());
}

QString formatGeneral(const QDateTime &dateTime)
{
    return locale().toString(dateTime, generalPattern());
}

QDate parseShortDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const QString &pattern : datePatterns()) {
        const QDate date = locale().toDate(trimmed, pattern);
        if (date.isValid())
            return date;
    }
    return QDate();
}

QTime parseTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const QString &pattern : timePatterns()) {
        const QTime time = locale().toTime(trimmed, pattern);
        if (time.isValid())
            return time;
    }
    return QTime();
}

QDateTime parseGeneral(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const QString &date : datePatterns()) {
        for (const QString &time : timePatterns()) {
            const QDateTime dt = parseWith(trimmed, date + u' ' + time);
            if (dt.isValid())
                return dt;
        }
    }
    const QDate date = parseShortDate(trimmed);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

}  // namespace DateFormats
