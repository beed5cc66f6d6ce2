/*
 * Reads the moment the operator typed, checks each part and its range, and writes the PC's time
 * back in the same form. CheckDownloadTime cuts the text at its separators in a fixed order and
 * reads each part with readNumber. It then checks the ranges and, given a valid clock, refuses a
 * moment after now; DownloadMoment builds the QDateTime for that comparison.
 */
#include "transfers/download_time.h"

#include "register/date_parts.h"

namespace {

// A part is digits only, with blanks around it allowed.
bool readNumber(const QString &text, int *value)
{
    const QString part = text.trimmed();
    // Nine digits at most keep toInt inside the int range, because 999999999 fits.
    if (part.isEmpty() || part.size() > 9)
        return false;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9')
            return false;
    }
    *value = part.toInt();
    return true;
}

} // namespace

QDateTime DownloadMoment(const DownloadTime &time)
{
    return QDateTime(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute, time.second));
}

DownloadTimeCheck CheckDownloadTime(const QString &text, const QDateTime &now)
{
    // The second may end at the text's end: a closing ":" is added for it.
    const QString t = text + QLatin1Char(':');
    struct Step {
        QChar end;
        int complaint;
        int *target;
    };
    DownloadTimeCheck result;
    DownloadTime &v = result.value;
    // Each step searches for its separator just past the previous one, so the parts must come in
    // this order; the first step that finds no separator or a bad part gives the complaint.
    const Step steps[] = {
        {u'.', 1402, &v.day},  {u'.', 1403, &v.month},  {u'-', 1404, &v.year},
        {u':', 1405, &v.hour}, {u':', 1406, &v.minute}, {u':', 1407, &v.second},
    };
    qsizetype from = 0;
    for (const Step &s : steps) {
        // For "5.3.2001-14:7:9", t ends in "9:", so the steps read 5, 3, 2001, 14, 7 and 9.
        const qsizetype end = t.indexOf(s.end, from);
        if (end < 0 || !readNumber(t.mid(from, end - from), s.target)) {
            result.complaint = s.complaint;
            return result;
        }
        from = end + 1;
    }
    // Only the first failing check is reported; the day is checked after the year because the
    // month's length depends on the year.
    if (v.year < 1999 || v.year > 2049)
        result.complaint = 1408;
    else if (v.day < 1 || v.day > DaysInMonth(v.year, v.month))
        result.complaint = 1409;
    else if (v.hour > 23)
        result.complaint = 1410;
    else if (v.minute > 59)
        result.complaint = 1411;
    else if (v.second > 59)
        result.complaint = 1412;
    else if (now.isValid() && DownloadMoment(v) > now)
        result.complaint = 4104;
    result.ok = result.complaint == 0;
    return result;
}

QString DownloadTimeText(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    // Plain arg() pads nothing, so 7 minutes stays "7" and not "07".
    return QStringLiteral("%1.%2.%3-%4:%5:%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}
