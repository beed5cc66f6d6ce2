/*
 * Reads and writes the dates and times of register lines in whatever numeric form a file uses. A
 * date is split into three numbers and a separator, and rolesOf assigns day, month and year from
 * the digit count and, for slash dates, a day-first or month-first order. That order comes from an
 * unambiguous date in the file's first or last 64 KiB, else from the regional short date.
 * StyleOfText turns a line back into QLocale patterns, borrowing leading-zero evidence from older
 * lines, so appended lines match the file; NewRegisterFileStyle keeps the regional patterns only
 * if they survive Windows-1250 and this reader unchanged.
 */
#include "register/register_dates.h"

#include "storage/windows1250.h"

#include "storage/date_formats.h"

#include <QLocale>

namespace {

// How many bytes SlashOrderOfFile reads from each end of the file.
constexpr qint64 kEdgeBytes = 64 * 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Drops leading blanks and tabs and trailing blanks, tabs and a carriage return, so a field cut
// from a CRLF line still reads.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.chop(1);
    return text;
}

// One number of a date or time: its value and how many digits it had.
struct Number {
    int value = 0;
    int digits = 0;
};

// Reads digits from `at` and leaves `at` just past them; fails when there are none or more than
// maxDigits, e.g. "2025" with maxDigits 2 fails at its third digit.
bool readNumber(QByteArrayView text, qsizetype &at, int maxDigits, Number &out)
{
    out = {};
    while (at < text.size() && isDigit(text[at])) {
        if (++out.digits > maxDigits)
            return false;
        out.value = out.value * 10 + (text[at] - '0');
        ++at;
    }
    return out.digits > 0;
}

void skipBlanks(QByteArrayView text, qsizetype &at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
}

// The parts of a date as written.
struct DateText {
    Number first, second, third;
    char separator = 0;
    bool blankAfterSeparator = false;
};

// Accepts one to four digits, a '.', '/' or '-', blanks, up to two digits, the same separator,
// blanks, then up to four digits; "3. 11. 2025." gives 3, 11, 2025 with blankAfterSeparator set.
// Only the blank after the first separator is recorded.
bool splitDate(QByteArrayView text, DateText &out)
{
    text = trimmed(text);
    qsizetype at = 0;
    if (!readNumber(text, at, 4, out.first) || at >= text.size())
        return false;
    out.separator = text[at];
    if (out.separator != '.' && out.separator != '/' && out.separator != '-')
        return false;
    ++at;
    out.blankAfterSeparator = at < text.size() && text[at] == ' ';
    skipBlanks(text, at);
    if (!readNumber(text, at, 2, out.second) || at >= text.size() || text[at] != out.separator)
        return false;
    ++at;
    skipBlanks(text, at);
    if (!readNumber(text, at, 4, out.third))
        return false;
    // "3. 11. 2025." with a closing dot is still the same date.
    if (at < text.size() && text[at] == '.' && out.separator == '.')
        ++at;
    return at == text.size();
}

// Two-digit years pivot at 50: "49" is 2049 and "50" is 1950. Any other digit count than two or
// four is rejected with -1.
int fullYear(const Number &year)
{
    if (year.digits == 4)
        return year.value;
    if (year.digits == 2)
        return year.value < 50 ? 2000 + year.value : 1900 + year.value;
    return -1;
}

// Year, month and day of a split date; which field holds what.
struct DateRoles {
    const Number *day = nullptr;
    const Number *month = nullptr;
    const Number *year = nullptr;
};

// A four-digit first number means year, month, day as in "2025-11-03". Only slash dates consult
// the order, with Unknown taken as the regional one; dot and dash dates are always day first.
DateRoles rolesOf(const DateText &d, SlashOrder order)
{
    if (d.first.digits == 4)
        return {&d.third, &d.second, &d.first};
    if (d.separator == '/') {
        if (order == SlashOrder::Unknown)
            order = RegionalSlashOrder();
        if (order == SlashOrder::MonthFirst)
            return {&d.second, &d.first, &d.third};
    }
    return {&d.first, &d.second, &d.third};
}

struct TimeText {
    Number hour, minute, second;
    bool hasSeconds = false;
    int half = 0; // 0: 24-hour, 1: AM, 2: PM
    bool blankBeforeHalf = false;
};

// The hour takes one or two digits, minutes and seconds exactly two. Whatever follows after blanks
// must be "am" or "pm" in any case, with dots removed, so "p.m." reads and "16:05x" fails.
bool splitTime(QByteArrayView text, TimeText &out)
{
    text = trimmed(text);
    qsizetype at = 0;
    if (!readNumber(text, at, 2, out.hour) || at >= text.size() || text[at] != ':')
        return false;
    ++at;
    if (!readNumber(text, at, 2, out.minute) || out.minute.digits != 2)
        return false;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!readNumber(text, at, 2, out.second) || out.second.digits != 2)
            return false;
        out.hasSeconds = true;
    }
    out.blankBeforeHalf = at < text.size() && text[at] == ' ';
    skipBlanks(text, at);
    QByteArrayView rest = text.sliced(at);
    if (!rest.isEmpty()) {
        const QByteArray lower = rest.toByteArray().toLower().replace(".", "");
        if (lower == "am")
            out.half = 1;
        else if (lower == "pm")
            out.half = 2;
        else
            return false;
    }
    return true;
}

QString padded(const char *letter, bool pad)
{
    return pad ? QString::fromLatin1(letter).repeated(2) : QString::fromLatin1(letter);
}

} // namespace

// Year-first dates and non-slash dates say nothing. "13/11/2025" is DayFirst, "11/13/2025"
// MonthFirst, "3/11/2025" and "13/13/2025" Unknown.
SlashOrder SlashOrderOfDate(QByteArrayView date)
{
    DateText d;
    if (!splitDate(date, d) || d.separator != '/' || d.first.digits == 4)
        return SlashOrder::Unknown;
    if (d.first.value > 12 && d.second.value <= 12)
        return SlashOrder::DayFirst;
    if (d.second.value > 12 && d.first.value <= 12)
        return SlashOrder::MonthFirst;
    return SlashOrder::Unknown;
}

// Month first only when the pattern has both 'd' and 'M' and 'M' comes earlier; a pattern lacking
// either counts as day first.
SlashOrder RegionalSlashOrder()
{
    const QString pattern = DateFormats::shortDatePattern();
    const qsizetype day = pattern.indexOf(QLatin1Char('d'));
    const qsizetype month = pattern.indexOf(QLatin1Char('M'));
    if (day >= 0 && month >= 0 && month < day)
        return SlashOrder::MonthFirst;
    return SlashOrder::DayFirst;
}

// Looks at the first field of each line up to its first tab; a line without a tab, or starting
// with one, is skipped.
SlashOrder SlashOrderOfText(QByteArrayView text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0) {
            const SlashOrder order = SlashOrderOfDate(line.first(tab));
            if (order != SlashOrder::Unknown)
                return order;
        }
        start = end + 1;
    }
    return SlashOrder::Unknown;
}

// The end is searched first and the start only when the file is larger than one piece; the read
// position is put back afterwards so the caller can go on reading where it was.
SlashOrder SlashOrderOfFile(QIODevice &file)
{
    if (file.isSequential() || !file.isOpen())
        return SlashOrder::Unknown;
    const qint64 size = file.size();
    const qint64 position = file.pos();
    SlashOrder order = SlashOrder::Unknown;
    if (file.seek(qMax<qint64>(0, size - kEdgeBytes)))
        order = SlashOrderOfText(file.read(kEdgeBytes));
    if (order == SlashOrder::Unknown && size > kEdgeBytes && file.seek(0))
        order = SlashOrderOfText(file.read(kEdgeBytes));
    file.seek(position);
    return order;
}

// Day and month may have at most two digits, which rejects a year-first date whose last number has
// three or four. Out-of-range numbers such as month 13 give an invalid QDate from its constructor.
QDate ReadRegisterDate(QByteArrayView text, SlashOrder order)
{
    DateText d;
    if (!splitDate(text, d))
        return QDate();
    const DateRoles r = rolesOf(d, order);
    if (r.day->digits > 2 || r.month->digits > 2)
        return QDate();
    const int year = fullYear(*r.year);
    if (year < 0)
        return QDate();
    return QDate(year, r.month->value, r.day->value);
}

// In 12-hour form only hours 1 to 12 are accepted: 12 AM becomes 0, 12 PM stays 12, and "4:05 PM"
// gives 16 * 3600 + 5 * 60 = 57900. Seconds are 0 when not written.
int ReadRegisterTime(QByteArrayView text)
{
    TimeText t;
    if (!splitTime(text, t))
        return -1;
    int hour = t.hour.value;
    if (t.half != 0) {
        if (hour < 1 || hour > 12)
            return -1;
        hour = hour % 12 + (t.half == 2 ? 12 : 0);
    }
    if (hour > 23 || t.minute.value > 59 || t.second.value > 59)
        return -1;
    return hour * 3600 + t.minute.value * 60 + t.second.value;
}

namespace {

// What a line tells about leading zeros: a one-digit field says none are
// written, a zero in front says they are; "13" or "11" says nothing.
enum class Zeros { Unknown, None, Written };

// Only a one-digit field or a two-digit field below 10 shows the convention; a value of 10 or more
// written in two digits could come from either.
Zeros zerosOf(const Number &n)
{
    if (n.digits == 1)
        return Zeros::None;
    if (n.digits == 2 && n.value < 10)
        return Zeros::Written;
    return Zeros::Unknown;
}

// The second field is consulted only when the first leaves it open, e.g. day "13" and month "03"
// give Written.
Zeros zerosOf(const Number &a, const Number &b)
{
    const Zeros first = zerosOf(a);
    return first != Zeros::Unknown ? first : zerosOf(b);
}

// The style of one line, with what it leaves open about leading zeros.
struct LineStyle {
    DateText date;
    TimeText time;
    SlashOrder order = SlashOrder::Unknown;
    Zeros dateZeros = Zeros::Unknown;
    Zeros hourZeros = Zeros::Unknown;
};

// Both fields must also read as a real date and time, so a line with an impossible month or hour
// yields no style.
bool lineStyle(QByteArrayView date, QByteArrayView time, SlashOrder order, LineStyle &out)
{
    if (!splitDate(date, out.date) || !splitTime(time, out.time) || !ReadRegisterDate(date, order).isValid() ||
        ReadRegisterTime(time) < 0)
        return false;
    out.order = order;
    const DateRoles r = rolesOf(out.date, order);
    out.dateZeros = zerosOf(*r.day, *r.month);
    out.hourZeros = zerosOf(out.time.hour);
    return true;
}

// Fields are matched to roles by address, so the pattern keeps the line's written order. "3. 11.
// 2025" with "16:05" gives "d. M. yyyy" and "H:mm"; "13.11.2025" with "10:15" gives "dd.MM.yyyy"
// and "H:mm", since the hour is padded only on evidence.
RegisterDateStyle styleOf(const LineStyle &l)
{
    const DateRoles r = rolesOf(l.date, l.order);
    // Unknown: two-digit fields alone, "13.11." or "10:15"; written as seen.
    const bool padDate =
        l.dateZeros == Zeros::Written || (l.dateZeros == Zeros::Unknown && r.day->digits == 2 && r.month->digits == 2);
    auto field = [&](const Number *n) {
        if (n == r.year)
            return QString::fromLatin1(r.year->digits == 2 ? "yy" : "yyyy");
        return padded(n == r.day ? "d" : "M", padDate);
    };
    const QString separator =
        QString(QLatin1Char(l.date.separator)) + (l.date.blankAfterSeparator ? QStringLiteral(" ") : QString());
    RegisterDateStyle style;
    style.datePattern = field(&l.date.first) + separator + field(&l.date.second) + separator + field(&l.date.third);
    const bool padHour = l.hourZeros == Zeros::Written;
    style.timePattern = padded(l.time.half ? "h" : "H", padHour) + QStringLiteral(":mm");
    if (l.time.hasSeconds)
        style.timePattern += QStringLiteral(":ss");
    if (l.time.half)
        style.timePattern += (l.time.blankBeforeHalf ? QStringLiteral(" AP") : QStringLiteral("AP"));
    return style;
}

} // namespace

RegisterDateStyle StyleOfLine(QByteArrayView date, QByteArrayView time, SlashOrder order)
{
    LineStyle l;
    if (!lineStyle(date, time, order, l))
        return {};
    return styleOf(l);
}

// Walks lines from the end; the first readable one fixes separator, blank and 12- or 24-hour form.
// Older lines count only with the same separator and half, and only to fill unknown zeros; the
// walk stops once both are known. Lines with fewer than two tabs are skipped.
RegisterDateStyle StyleOfText(QByteArrayView text, SlashOrder order)
{
    LineStyle newest;
    bool found = false;
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype lf = end > 0 ? text.lastIndexOf('\n', end - 1) : -1;
        const QByteArrayView line = text.sliced(lf + 1, end - lf - 1);
        end = lf < 0 ? 0 : lf;
        const qsizetype t1 = line.indexOf('\t');
        const qsizetype t2 = t1 < 0 ? -1 : line.indexOf('\t', t1 + 1);
        if (t2 < 0)
            continue;
        LineStyle l;
        if (!lineStyle(line.first(t1), line.sliced(t1 + 1, t2 - t1 - 1), order, l))
            continue;
        if (!found) {
            newest = l;
            found = true;
        } else if (l.date.separator == newest.date.separator && l.time.half == newest.time.half) {
            if (newest.dateZeros == Zeros::Unknown)
                newest.dateZeros = l.dateZeros;
            if (newest.hourZeros == Zeros::Unknown)
                newest.hourZeros = l.hourZeros;
        }
        if (newest.dateZeros != Zeros::Unknown && newest.hourZeros != Zeros::Unknown)
            break;
    }
    return found ? styleOf(newest) : RegisterDateStyle();
}

// Every sample date and time is written in the regional patterns, encoded and decoded through
// Windows-1250, and read back; any change of text or value rejects the regional style.
RegisterDateStyle NewRegisterFileStyle()
{
    RegisterDateStyle regional;
    regional.datePattern = DateFormats::shortDatePattern();
    regional.timePattern = DateFormats::shortTimePattern();
    // Days and months that tell their order apart and ones that do not,
    // morning and afternoon, one digit and two.
    const QDate dates[] = {QDate(2026, 12, 13), QDate(2026, 1, 3), QDate(2026, 11, 10)};
    const QTime times[] = {QTime(0, 5), QTime(4, 7), QTime(12, 30), QTime(16, 5), QTime(23, 59)};
    const SlashOrder order = RegionalSlashOrder();
    bool readsBack = true;
    for (const QDate &date : dates) {
        const QString text = WriteRegisterDate(date, regional);
        const QByteArray bytes = Windows1250::encode(text);
        readsBack = readsBack && Windows1250::decode(bytes) == text && ReadRegisterDate(bytes, order) == date;
    }
    for (const QTime &time : times) {
        const QString text = WriteRegisterTime(time, regional);
        const QByteArray bytes = Windows1250::encode(text);
        readsBack = readsBack && Windows1250::decode(bytes) == text &&
                    ReadRegisterTime(bytes) == time.msecsSinceStartOfDay() / 1000;
    }
    // A style the file's lines give back as written: otherwise the next
    // download would write its lines another way.
    if (readsBack) {
        // A sample line, 13 December at 16:05, must also give a valid style back from StyleOfLine.
        const QByteArray date = Windows1250::encode(WriteRegisterDate(dates[0], regional));
        const QByteArray time = Windows1250::encode(WriteRegisterTime(times[3], regional));
        readsBack = StyleOfLine(date, time, order).isValid();
    }
    if (readsBack)
        return regional;
    // Fallback, which ReadRegisterDate and ReadRegisterTime read under any order.
    return {QStringLiteral("d.M.yyyy"), QStringLiteral("H:mm")};
}

// QLocale::c() keeps the output independent of the desktop language, e.g. "AP" always writes AM or
// PM.
QString WriteRegisterDate(const QDate &date, const RegisterDateStyle &style)
{
    if (!style.isValid())
        return DateFormats::formatShortDate(date);
    return QLocale::c().toString(date, style.datePattern);
}

QString WriteRegisterTime(const QTime &time, const RegisterDateStyle &style)
{
    if (!style.isValid())
        return DateFormats::formatShortTime(time);
    return QLocale::c().toString(time, style.timePattern);
}
