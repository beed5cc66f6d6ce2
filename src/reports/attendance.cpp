#include "reports/attendance.h"

#include "register/local_moments.h"

#include "reports/register_scan.h"
#include "reports/vote_statistics.h"
#include "storage/atomic_file.h"
#include "storage/csv_file.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QFile>
#include <QHash>
#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kZoneWidth = 14;
constexpr int kLinesBetweenProgress = 4096;
// Distinct event texts remembered with their keys; a register of nothing but
// different texts must not grow this without end.
constexpr size_t kMaxRememberedEvents = 100000;

std::string_view view(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

QByteArray crlf(const QString &line)
{
    return Windows1250::encode(line) + "\r\n";
}

// The field, then blanks to the start of the next print zone; a field that
// fills its zone moves on to the one after it.
void appendZoned(QByteArray &out, qsizetype lineStart, std::string_view field)
{
    out.append(field.data(), qsizetype(field.size()));
    const qsizetype column = out.size() - lineStart;
    out.append((column / kZoneWidth + 1) * kZoneWidth - column, ' ');
}

constexpr int kSecondsPerDay = 24 * 3600;

QString durationText(std::optional<int> span)
{
    if (!span)
        return {};
    int seconds = *span;
    QString sign;
    if (seconds < 0) { // a register whose lines are out of order
        sign = QStringLiteral("-");
        seconds = -seconds;
    }
    return sign + QStringLiteral("%1:%2:%3")
                      .arg(seconds / 3600)
                      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The general date format, or the date alone at midnight.
QString headerMoment(const QDateTime &moment)
{
    if (moment.time() == QTime(0, 0))
        return DateFormats::formatShortDate(moment.date());
    return DateFormats::formatGeneral(moment);
}

// One key while the range is read: the day it is on and that day's first and
// last time, and the day lines written so far.
struct KeyDays {
    std::string group; // the day's date, or the number of the shift
    std::string day;
    std::string first;
    std::string last;
    qint64 firstDay = 0; // the days of first and last, for a shift past midnight
    qint64 lastDay = 0;
    bool started = false;
    QByteArray lines;
    struct Row {
        std::string day, first, last;
        std::optional<int> seconds;
    };
    std::vector<Row> rows;
};

class AttendanceWriter {
public:
    explicit AttendanceWriter(const AttendanceRequest &request) : request_(request)
    {
        const int n = keyCount();
        days_.resize(size_t(n) + 1);
        for (int i = 1; i <= n; ++i)
            keysByUpperName_[KeyDisplayName(request.keys[i]).toUpper()].push_back(i);
    }

    int keyCount() const { return std::max(int(request_.keys.size()) - 1, 0); }

    // The keys an event belongs to.
    const std::vector<int> &keysOf(QByteArrayView event)
    {
        const auto found = keysByEvent_.find(view(event));
        if (found != keysByEvent_.end())
            return found->second;
        if (keysByEvent_.size() >= kMaxRememberedEvents) {
            keysByEvent_.clear();
            eventTexts_.clear();
        }
        const QString upper = Windows1250::decode(event.data(), event.size()).toUpper();
        eventTexts_.emplace_back(event.data(), size_t(event.size()));
        const auto named = keysByUpperName_.constFind(upper);
        return keysByEvent_.emplace(eventTexts_.back(), named == keysByUpperName_.cend() ? std::vector<int>{} : *named)
            .first->second;
    }

    // An event of the key; day is its date read, invalid for a line whose
    // date does not read.
    void add(int key, std::string_view date, std::string_view time, QDate day)
    {
        KeyDays &k = days_[size_t(key)];
        const qint64 dayNumber = day.isValid() ? day.toJulianDay() : 0;
        std::string group(date);
        if (request_.shiftsEndBy && day.isValid()) {
            const int seconds = times_.secondsOfDay(QByteArrayView(time.data(), qsizetype(time.size())));
            if (seconds >= 0) {
                const qint64 shiftDay = dayNumber - (seconds < request_.shiftsEndBy->msecsSinceStartOfDay() / 1000);
                group.assign(1, '#');
                group.append(std::to_string(shiftDay));
            }
        }
        if (k.group != group) {
            if (k.started)
                writeDay(k);
            k.group = std::move(group);
            k.day = date;
            k.first = time;
            k.firstDay = dayNumber;
            k.started = true;
        }
        k.last = time;
        k.lastDay = dayNumber;
    }

    QByteArray header() const
    {
        QByteArray out;
        out += crlf(LoadText(1803) + request_.lockCaption);
        out += crlf(LoadText(1804) + DateFormats::formatGeneral(request_.now));
        out += crlf(LoadText(1805) + request_.registerFile);
        out += crlf(LoadText(1806) + headerMoment(request_.start));
        out += crlf(LoadText(1807) + headerMoment(request_.finish));
        out += crlf(LoadText(1808) + QString::number(keyCount()));
        return out;
    }

    // Closes the key's last day; its day lines are complete afterwards.
    KeyDays &finish(int key)
    {
        KeyDays &k = days_[size_t(key)];
        if (k.started)
            writeDay(k);
        k.started = false;
        return k;
    }

    QByteArray keySection(int key)
    {
        KeyDays &k = finish(key);
        QByteArray out = crlf(QString());
        out += crlf(QString::number(key) + QStringLiteral(". ") + KeyDisplayName(request_.keys[key]));
        out += k.lines;
        return out;
    }

private:
    // The real time between two wall-clock readings: a night across a change
    // of summer time is an hour longer or shorter than its readings say.
    static int realSeconds(qint64 firstDay, int from, qint64 lastDay, int to, int byReadings)
    {
        const auto reading = [](qint64 day, int seconds) {
            return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(seconds * 1000), Qt::UTC);
        };
        const QDateTime first = WallClockToUtc(reading(firstDay, from));
        QDateTime last = WallClockToUtc(reading(lastDay, to));
        // A last reading in the repeated hour, earlier than the first one's
        // moment, was its second pass.
        if (last < first)
            last = WallClockToUtc(reading(lastDay, to), true);
        const qint64 real = first.secsTo(last);
        // Readings out of order stay as they are read.
        return byReadings >= 0 && real >= 0 ? int(real) : byReadings;
    }

    void writeDay(KeyDays &k)
    {
        const int from = times_.secondsOfDay(QByteArrayView(k.first.data(), qsizetype(k.first.size())));
        const int to = times_.secondsOfDay(QByteArrayView(k.last.data(), qsizetype(k.last.size())));
        std::optional<int> seconds;
        if (from >= 0 && to >= 0) {
            seconds = to - from + int(k.lastDay - k.firstDay) * kSecondsPerDay;
            if (k.firstDay != 0 && k.lastDay != 0)
                seconds = realSeconds(k.firstDay, from, k.lastDay, to, *seconds);
        }
        k.rows.push_back({k.day, k.first, k.last, seconds});
        const qsizetype lineStart = k.lines.size();
        appendZoned(k.lines, lineStart, k.day);
        appendZoned(k.lines, lineStart, k.first);
        appendZoned(k.lines, lineStart, k.last);
        k.lines += Windows1250::encode(durationText(seconds));
        k.lines += "\r\n";
    }

    const AttendanceRequest &request_;
    std::vector<KeyDays> days_;
    QHash<QString, std::vector<int>> keysByUpperName_;
    std::deque<std::string> eventTexts_;
    std::unordered_map<std::string_view, std::vector<int>> keysByEvent_;
    RegisterDateReader times_;
};

AttendanceResult failed(const QString &error)
{
    return {AttendanceResult::Outcome::Failed, error};
}

QString writeError(const QString &file, const QString &reason)
{
    return LoadText(3771) + QStringLiteral(" \"") + file + QStringLiteral("\"\r\n") + reason;
}

} // namespace

bool ReadShiftsEndBy(const QString &text, std::optional<QTime> *endBy)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *endBy = std::nullopt;
        return true;
    }
    const int seconds = ReadRegisterTime(trimmed.toLatin1());
    if (seconds < 0)
        return false;
    *endBy = QTime::fromMSecsSinceStartOfDay(seconds * 1000);
    return true;
}

QString AttendanceDuration(const QString &firstTime, const QString &lastTime)
{
    const QByteArray first = firstTime.toLatin1();
    const QByteArray last = lastTime.toLatin1();
    const int from = ReadRegisterTime(first), to = ReadRegisterTime(last);
    return durationText(from >= 0 && to >= 0 ? std::optional<int>(to - from) : std::nullopt);
}

namespace {

struct ScanOutcome {
    bool inRange = false; // a key event on or after the start day was found
    bool cancelled = false;
    int unreadable = 0; // key events of the range whose time does not read
    QString error;      // set on failure
};

// Reads the register once and hands every line of the range to the keys it
// names. enterRange runs at the first key event of the range; an error it
// returns ends the scan.
ScanOutcome ScanRegister(const AttendanceRequest &request, const AttendanceProgress &progress, AttendanceWriter &writer,
                         const std::function<QString()> &enterRange)
{
    ScanOutcome result;
    QFile registerFile(request.registerFile);
    if (!registerFile.open(QIODevice::ReadOnly)) {
        result.error = registerFile.errorString();
        return result;
    }
    const double fileSize = std::max<qint64>(registerFile.size(), 1);

    // Only dates count: the range starts on the first day at or after the
    // start moment and takes in the whole finish day.
    const QDate firstDay = request.start.time() == QTime(0, 0) ? request.start.date() : request.start.date().addDays(1);
    const QDate lastDay = request.finish.date();

    RegisterDateReader dates(SlashOrderOfFile(registerFile));
    RegisterLineReader reader(registerFile);
    std::string date; // a line without these fields keeps those of the line before
    std::string time;
    QByteArrayView line;
    qint64 position = 0;
    qint64 lineNumber = 0;
    while (reader.next(line, position)) {
        ++lineNumber;
        if (progress && lineNumber % kLinesBetweenProgress == 0 && !progress(double(position) / fileSize)) {
            result.cancelled = true;
            break;
        }
        if (line.isEmpty())
            continue;
        const RegisterFields f = SplitRegisterFields(line);
        if (f.hasDate)
            date = view(f.date);
        if (f.hasTime)
            time = view(f.time);
        const bool systemMessage = f.event.indexOf(QByteArrayView("@ ")) >= 0;
        QDate day;
        if (!systemMessage) {
            day = dates.date(QByteArrayView(date.data(), qsizetype(date.size())));
            if (!day.isValid()) {
                result.error = LoadText(3772) + QStringLiteral(" \"") +
                               Windows1250::decode(date.data(), qsizetype(date.size())) + QStringLiteral("\" (") +
                               LoadText(3773) + u' ' + QString::number(lineNumber) + u')';
                return result;
            }
            // With shifts, the hours before a shift's end belong to the day before.
            QDate shiftDay = day;
            if (request.shiftsEndBy) {
                const int seconds = dates.secondsOfDay(QByteArrayView(time.data(), qsizetype(time.size())));
                if (seconds >= 0 && seconds < request.shiftsEndBy->msecsSinceStartOfDay() / 1000)
                    shiftDay = day.addDays(-1);
            }
            if (!result.inRange) {
                if (shiftDay < firstDay)
                    continue;
                result.inRange = true;
                result.error = enterRange();
                if (!result.error.isEmpty())
                    return result;
            }
            if (shiftDay > lastDay)
                break;
        } else if (!result.inRange) {
            continue;
        }
        if (!systemMessage && dates.secondsOfDay(QByteArrayView(time.data(), qsizetype(time.size()))) < 0)
            ++result.unreadable;
        for (int key : writer.keysOf(f.event))
            writer.add(key, date, time, day);
    }
    if (reader.failed())
        result.error = reader.errorString();
    return result;
}

} // namespace

AttendanceResult GenerateAttendance(const AttendanceRequest &request, const AttendanceProgress &progress)
{
    AttendanceWriter writer(request);
    // The report is put together in memory and replaces the old one in one
    // go: a failed write leaves the old report whole.
    std::optional<QByteArray> report;
    const ScanOutcome scan = ScanRegister(request, progress, writer, [&]() -> QString {
        report = writer.header();
        return {};
    });
    if (!scan.error.isEmpty())
        return failed(scan.error);
    if (!scan.inRange && !scan.cancelled)
        return {AttendanceResult::Outcome::NothingAfterStart, {}};

    if (!scan.cancelled) {
        for (int key = 1; key <= writer.keyCount(); ++key)
            report->append(writer.keySection(key));
        if (scan.unreadable > 0)
            report->append(Windows1250::encode(QStringLiteral("\r\n") + LoadText(4103).arg(scan.unreadable) +
                                               QStringLiteral("\r\n")));
    }
    if (report) {
        const FileWriteResult written = ReplaceFileAtomically(request.outputFile, *report);
        if (!written.ok)
            return failed(writeError(request.outputFile, written.reason));
    }
    return {scan.cancelled ? AttendanceResult::Outcome::Cancelled : AttendanceResult::Outcome::Written,
            {},
            scan.unreadable};
}

AttendanceResult CollectAttendanceDays(const AttendanceRequest &request, QList<AttendanceDay> *days,
                                       const AttendanceProgress &progress)
{
    AttendanceWriter writer(request);
    const ScanOutcome scan = ScanRegister(request, progress, writer, [] { return QString(); });
    if (!scan.error.isEmpty())
        return failed(scan.error);
    if (scan.cancelled)
        return {AttendanceResult::Outcome::Cancelled, {}};
    if (!scan.inRange)
        return {AttendanceResult::Outcome::NothingAfterStart, {}};
    for (int key = 1; key <= writer.keyCount(); ++key) {
        for (const KeyDays::Row &row : writer.finish(key).rows) {
            AttendanceDay d;
            d.key = key;
            d.day = Windows1250::decode(row.day.data(), qsizetype(row.day.size()));
            d.first = Windows1250::decode(row.first.data(), qsizetype(row.first.size()));
            d.last = Windows1250::decode(row.last.data(), qsizetype(row.last.size()));
            if (row.seconds)
                d.minutes = *row.seconds / 60;
            days->append(d);
        }
    }
    return {AttendanceResult::Outcome::Written, {}, scan.unreadable};
}

QStringList AttendanceCsvHeader()
{
    return {LoadText(3862), LoadText(3863), LoadText(3864), LoadText(3865), LoadText(3866), LoadText(3867)};
}

QList<QStringList> AttendanceCsvRows(const KeyList &keys, const QList<AttendanceDay> &days)
{
    QList<QStringList> rows;
    rows.reserve(days.size());
    for (const AttendanceDay &d : days) {
        const QString owner = d.key >= 1 && d.key < keys.size() ? KeyDisplayName(keys.at(d.key)) : QString();
        rows << QStringList{
            QString::number(d.key), owner, d.day, d.first, d.last, d.minutes ? QString::number(*d.minutes) : QString()};
    }
    return rows;
}

AttendanceResult SaveAttendanceCsv(const AttendanceRequest &request, const QString &path, QChar separator)
{
    QList<AttendanceDay> days;
    const AttendanceResult collected = CollectAttendanceDays(request, &days);
    if (collected.outcome != AttendanceResult::Outcome::Written)
        return collected;
    QString failure;
    if (!WriteCsvFile(path, CsvDocument(AttendanceCsvHeader(), AttendanceCsvRows(request.keys, days), separator),
                      &failure))
        return failed(LoadText(3868) + QStringLiteral(" \"") + path + QStringLiteral("\"\r\n") + failure);
    return collected;
}
