#include "storage/date_formats.h"
#include "storage/date_pattern_written.h"

#include "storage/windows1250.h"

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

// The four patterns of one locale.
struct Forms {
    QLocale locale;
    QString shortDate;  // as written
    QString spacedDate; // Qt's own, with blanks after separators
    QString shortTime;
    QString longTime;
};

// The short time with seconds put after the minutes, using the separator that
// stands before the minutes. The locale's long time is no good here: it
// carries the time zone.
QString withSeconds(const QString &pattern)
{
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
            return pattern; // already has seconds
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

Forms formsOf(const QLocale &locale)
{
    Forms f;
    f.locale = locale;
    f.spacedDate = fourDigitYear(plainBlanks(locale.dateFormat(QLocale::ShortFormat)));
    f.shortDate = withoutBlanksAfterSeparators(f.spacedDate);
    f.shortTime = plainBlanks(locale.timeFormat(QLocale::ShortFormat));
    f.longTime = withSeconds(f.shortTime);
    return f;
}

// The locale's forms, and the form written when the locale's text would not
// survive the code page of the files (other digits, other scripts): the C
// locale's, which is plain ASCII.
Forms localForms()
{
    return formsOf(DateFormats::locale());
}

// Day, month and year in digits, 24-hour time: what this program and the
// Windows program read under any regional setting.
const Forms &fallbackForms()
{
    static const Forms forms = [] {
        Forms f;
        f.locale = QLocale::c();
        f.shortDate = QStringLiteral("d.M.yyyy");
        f.spacedDate = QStringLiteral("d. M. yyyy");
        f.shortTime = QStringLiteral("H:mm");
        f.longTime = QStringLiteral("H:mm:ss");
        return f;
    }();
    return forms;
}

// The C locale's own ("14 Dec 2026 01:32:51"), which earlier versions wrote
// under a desktop without a chosen locale: still read.
const Forms &cLocaleForms()
{
    static const Forms forms = formsOf(QLocale::c());
    return forms;
}

bool survivesCodePage(const QString &text)
{
    return Windows1250::decode(Windows1250::encode(text)) == text;
}

// Digits with ".", "/", "-" or blanks between them for a date; digits with
// ":" between them, perhaps followed by AM or PM, for a time. Month names,
// "16.05" or "16 h 05" times and "P. M." are left to the fallback.
bool plainNumbers(QStringView text, bool time)
{
    qsizetype end = text.size();
    for (const QStringView half : {u"AM", u"PM"}) {
        if (text.endsWith(half)) {
            end -= 2;
            break;
        }
    }
    const QStringView body = text.first(end).trimmed();
    if (body.isEmpty() || !body.front().isDigit() || !body.back().isDigit())
        return false;
    if (time && !body.contains(u':'))
        return false;
    for (const QChar c : body) {
        const bool ok = (c >= u'0' && c <= u'9') ||
                        (time ? c == u':' || c == u' ' : c == u'.' || c == u'/' || c == u'-' || c == u' ');
        if (!ok)
            return false;
    }
    return true;
}

// Written in the locale's form when that survives the files and is plain
// numbers, else (date and time alike) in the fallback.
template <typename Value>
QString written(const Value &value, QString Forms::*pattern, const QString &suffix = QString(),
                QString Forms::*second = nullptr)
{
    auto format = [&](const Forms &f, QString Forms::*p) { return f.locale.toString(value, f.*p); };
    auto fits = [](const QString &text, QString Forms::*p) {
        const bool time = p == &Forms::shortTime || p == &Forms::longTime;
        return survivesCodePage(text) && plainNumbers(text, time);
    };
    const Forms &local = localForms();
    const QString first = format(local, pattern);
    const QString rest = second ? format(local, second) : QString();
    if (fits(first, pattern) && (!second || fits(rest, second)))
        return second ? first + suffix + rest : first;
    const Forms &fallback = fallbackForms();
    return second ? format(fallback, pattern) + suffix + format(fallback, second) : format(fallback, pattern);
}

QStringList datePatterns(const Forms &f)
{
    QStringList patterns{f.shortDate};
    if (!patterns.contains(f.spacedDate))
        patterns.append(f.spacedDate);
    return patterns;
}

QStringList timePatterns(const Forms &f)
{
    QStringList patterns{f.longTime};
    if (!patterns.contains(f.shortTime))
        patterns.append(f.shortTime);
    return patterns;
}

} // namespace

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
    return localForms().shortDate;
}

QString shortTimePattern()
{
    return localForms().shortTime;
}

QString longTimePattern()
{
    return localForms().longTime;
}

QString generalPattern()
{
    return shortDatePattern() + u' ' + longTimePattern();
}

QString writtenShortDatePattern()
{
    // A day and month that tell apart every form with numbers from those with names.
    const QDate sample(2026, 12, 31);
    const Forms &local = localForms();
    return formatShortDate(sample) == local.locale.toString(sample, local.shortDate) ? local.shortDate
                                                                                     : fallbackForms().shortDate;
}

QString formatShortDate(const QDate &date)
{
    return written(date, &Forms::shortDate);
}

QString formatShortTime(const QTime &time)
{
    return written(time, &Forms::shortTime);
}

QString formatGeneral(const QDateTime &dateTime)
{
    return written(dateTime, &Forms::shortDate, QStringLiteral(" "), &Forms::longTime);
}

// Every text is read in the locale's forms first, then in the fallback forms,
// then in the C locale's.
QDate parseShortDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const Forms &f : {localForms(), fallbackForms(), cLocaleForms()}) {
        for (const QString &pattern : datePatterns(f)) {
            const QDate date = f.locale.toDate(trimmed, pattern);
            if (date.isValid())
                return date;
        }
    }
    return QDate();
}

QTime parseTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const Forms &f : {localForms(), fallbackForms(), cLocaleForms()}) {
        for (const QString &pattern : timePatterns(f)) {
            const QTime time = f.locale.toTime(trimmed, pattern);
            if (time.isValid())
                return time;
        }
    }
    return QTime();
}

QDateTime parseGeneral(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const Forms &f : {localForms(), fallbackForms(), cLocaleForms()}) {
        for (const QString &date : datePatterns(f)) {
            for (const QString &time : timePatterns(f)) {
                const QDateTime dt = f.locale.toDateTime(trimmed, date + u' ' + time);
                if (dt.isValid())
                    return dt;
            }
        }
    }
    const QDate date = parseShortDate(trimmed);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace DateFormats
