#include "reports/attendance.h"

#include "reports/register_scan.h"
#include "reports/vote_statistics.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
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

std::string_view view(QByteArrayView bytes) { return std::string_view(bytes.data(), size_t(bytes.size())); }

QByteArray crlf(const QString &line) { return Windows1250::encode(line) + "\r\n"; }

// The field, then blanks to the start of the next print zone; a field that
// fills its zone moves on to the one after it.
void appendZoned(QByteArray &out, qsizetype lineStart, std::string_view field)
{
    out.append(field.data(), qsizetype(field.size()));
    const qsizetype column = out.size() - lineStart;
    out.append((column / kZoneWidth + 1) * kZoneWidth - column, ' ');
}

QString durationText(int firstSeconds, int lastSeconds)
{
    if (firstSeconds < 0 || lastSeconds < 0)
        return {};
    int seconds = lastSeconds - firstSeconds;
    QString sign;
    if (seconds < 0) {  // a register whose lines are out of order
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
    std::string day;
    std::string first;
    std::string last;
    bool started = false;
    QByteArray lines;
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

    void add(int key, std::string_view date, std::string_view time)
    {
        KeyDays &k = days_[size_t(key)];
        if (k.day != date) {
            if (k.started)
                writeDay(k);
            k.day = date;
            k.first = time;
            k.started = true;
        }
        k.last = time;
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

    QByteArray keySection(int key)
    {
        KeyDays &k = days_[size_t(key)];
        if (k.started)
            writeDay(k);
        k.started = false;
        QByteArray out = crlf(QString());
        out += crlf(QString::number(key) + QStringLiteral(". ") + KeyDisplayName(request_.keys[key]));
        out += k.lines;
        return out;
    }

private:
    void writeDay(KeyDays &k)
    {
        const qsizetype lineStart = k.lines.size();
        appendZoned(k.lines, lineStart, k.day);
        appendZoned(k.lines, lineStart, k.first);
        appendZoned(k.lines, lineStart, k.last);
        k.lines += Windows1250::encode(
            durationText(times_.secondsOfDay(QByteArrayView(k.first.data(), qsizetype(k.first.size()))),
                         times_.secondsOfDay(QByteArrayView(k.last.data(), qsizetype(k.last.size())))));
        k.lines += "\r\n";
    }

    const AttendanceRequest &request_;
    std::vector<KeyDays> days_;
    QHash<QString, std::vector<int>> keysByUpperName_;
    std::deque<std::string> eventTexts_;
    std::unordered_map<std::string_view, std::vector<int>> keysByEvent_;
    RegisterDateReader times_;
};

AttendanceResult failed(const QString &error) { return {AttendanceResult::Outcome::Failed, error}; }

QString writeError(const QSaveFile &out)
{
    return LoadText(3771) + QStringLiteral(" \"") + out.fileName() + QStringLiteral("\"\r\n") + out.errorString();
}

}  // namespace

QString AttendanceDuration(const QString &firstTime, const QString &lastTime)
{
    const QTime first = DateFormats::parseTime(firstTime);
    const QTime last = DateFormats::parseTime(lastTime);
    return durationText(first.isValid() ? first.msecsSinceStartOfDay() / 1000 : -1,
                        last.isValid() ? last.msecsSinceStartOfDay() / 1000 : -1);
}

AttendanceResult GenerateAttendance(const AttendanceRequest &request, const AttendanceProgress &progress)
{
    QFile registerFile(request.registerFile);
    if (!registerFile.open(QIODevice::ReadOnly))
        return failed(registerFile.errorString());
    const double fileSize = std::max<qint64>(registerFile.size(), 1);

    // Only dates count: the range starts on the first day at or after the
    // start moment and takes in the whole finish day.
    const QDate firstDay = request.start.time() == QTime(0, 0) ? request.start.date() : request.start.date().addDays(1);
    const QDate lastDay = request.finish.date();

    AttendanceWriter writer(request);
    QSaveFile out(request.outputFile);
    bool inRange = false;
    bool cancelled = false;
    RegisterLineReader reader(registerFile);
    RegisterDateReader dates;
    std::string date;  // a line without these fields keeps those of the line before
    std::string time;
    QByteArrayView line;
    qint64 position = 0;
    qint64 lineNumber = 0;
    while (reader.next(line, position)) {
        ++lineNumber;
        if (progress && lineNumber % kLinesBetweenProgress == 0 && !progress(double(position) / fileSize)) {
            cancelled = true;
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
        if (!systemMessage) {
            const QDate day = dates.date(QByteArrayView(date.data(), qsizetype(date.size())));
            if (!day.isValid())
                return failed(LoadText(3772) + QStringLiteral(" \"") + Windows1250::decode(date.data(), qsizetype(date.size())) +
                              QStringLiteral("\" (") + LoadText(3773) + u' ' + QString::number(lineNumber) + u')');
            if (!inRange) {
                if (day < firstDay)
                    continue;
                inRange = true;
                if (!out.open(QIODevice::WriteOnly))
                    return failed(writeError(out));
                out.write(writer.header());
            }
            if (day > lastDay)
                break;
        } else if (!inRange) {
            continue;
        }
        for (int key : writer.keysOf(f.event))
            writer.add(key, date, time);
    }
    if (reader.failed())
        return failed(reader.errorString());
    if (!inRange && !cancelled)
        return {AttendanceResult::Outcome::NothingAfterStart, {}};

    if (!cancelled) {
        for (int key = 1; key <= writer.keyCount(); ++key)
            out.write(writer.keySection(key));
    }
    if (out.isOpen() && !out.commit())
        return failed(writeError(out));
    return {cancelled ? AttendanceResult::Outcome::Cancelled : AttendanceResult::Outcome::Written, {}};
}
