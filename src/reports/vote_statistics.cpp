/*
 * Computes a vote statistic from the register and lays it out as lines and as a printout. The
 * register is matched against a working key list sorted by owner, after a check of the interval.
 * EvaluateVotes matches event texts byte for byte against the Windows-1250 encoding of each
 * KeyDisplayName and keeps, for each key, the last positive vote in file order inside the
 * interval. VoteReportLines prints statuses by index into the same working list, so both calls
 * must be given the same list; entry 0 is never a key. Moments are compared as seconds from Julian
 * day 0, with no time-zone handling.
 */
#include "reports/vote_statistics.h"

#include "register/printout.h"
#include "reports/register_scan.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QIODevice>
#include <string_view>
#include <unordered_map>

namespace {

// Longer names are cut to this width, since leftJustified is called with truncation.
constexpr int kNameWidth = 30;

qint64 momentKey(const QDate &date, int secondsOfDay)
{
    return date.toJulianDay() * 86400 + secondsOfDay;
}

qint64 momentKey(const QDateTime &moment)
{
    // Milliseconds are dropped, so comparisons are made to the whole second.
    return momentKey(moment.date(), moment.time().msecsSinceStartOfDay() / 1000);
}

// 100 * part / whole with one decimal, rounded half away from zero, in the
// regional decimal separator. Nothing to divide by gives 0.0.
QString percent(int part, int whole)
{
    // Tenths rounded by adding half the divisor. For 1 of 3, (2000 + 3) / 6 = 333, and for 1 of
    // 16, (2000 + 16) / 32 = 63, so 6.25 becomes 6.3.
    const qint64 tenths = whole > 0 ? (qint64(part) * 2000 + whole) / (qint64(whole) * 2) : 0;
    // 333 gives "33", the decimal separator, then "3".
    return QString::number(tenths / 10) + DateFormats::locale().decimalPoint() + QString::number(tenths % 10);
}

QString resultLine(const QString &label, int count, int whole)
{
    return label + QString::number(count) + u'(' + percent(count, whole) + QStringLiteral("%)");
}

QString formatMoment(const QDateTime &moment)
{
    return DateFormats::formatShortDate(moment.date()) + u' ' + DateFormats::formatShortTime(moment.time());
}

} // namespace

QString KeyDisplayName(const KeyRecord &key)
{
    // Without an ordinal number there is no trailing blank.
    return key.OrdinalNumber.isEmpty() ? key.Owner : key.Owner + u' ' + key.OrdinalNumber;
}

KeyList VoteWorkingKeyList(const KeyList &keys)
{
    // An empty list gets a default record as entry 0, so keyCount comes out 0 rather than -1.
    KeyList working = keys.isEmpty() ? KeyList{KeyRecord{}} : keys;
    SortKeysByOwner(working);
    return working;
}

QString VoteIntervalCheck::message() const
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::BadStart:
        return LoadText(2905);
    case Problem::BadFinish:
        return LoadText(2906);
    case Problem::StartNotBeforeFinish:
        return LoadText(2907);
    }
    return {};
}

VoteIntervalCheck CheckVoteInterval(const QString &startText, const QString &finishText)
{
    VoteIntervalCheck check;
    // The finish is parsed only when the start reads, so BadStart is reported when both fail.
    check.start = DateFormats::parseGeneral(startText);
    if (!check.start.isValid()) {
        check.problem = VoteIntervalCheck::Problem::BadStart;
        return check;
    }
    check.finish = DateFormats::parseGeneral(finishText);
    if (!check.finish.isValid())
        check.problem = VoteIntervalCheck::Problem::BadFinish;
    else if (momentKey(check.start) >= momentKey(check.finish))
        check.problem = VoteIntervalCheck::Problem::StartNotBeforeFinish;
    return check;
}

QString VoteIntervalText(const QDateTime &moment)
{
    return formatMoment(moment);
}

bool EvaluateVotes(QIODevice &registerFile, const KeyList &working, const QDateTime &start, const QDateTime &finish,
                   VoteResult &result, QString *error)
{
    const int keyCount = int(working.size()) - 1;
    result = VoteResult{};
    result.keys = keyCount;

    // The register holds names as bytes; a name that does not survive the
    // code page can never be in it.
    std::vector<QByteArray> names;
    // Reserving keeps names from reallocating while views into its elements are stored.
    names.reserve(size_t(std::max(keyCount, 0)));
    std::unordered_map<std::string_view, std::vector<int>> keysByName;
    for (int i = 1; i <= keyCount; ++i) {
        const QString name = KeyDisplayName(working[i]);
        QByteArray bytes = Windows1250::encode(name);
        names.push_back(bytes);
        // A name with characters outside the code page does not survive the round trip and is left
        // out. Keys with the same name share one entry, and all of them get its votes.
        if (Windows1250::decode(bytes) == name)
            keysByName[std::string_view(names.back().constData(), size_t(names.back().size()))].push_back(i);
    }

    // Indexed by list position 1..keyCount; slot 0 is unused.
    std::vector<int> votes(size_t(keyCount) + 1, 0);
    const qint64 from = momentKey(start);
    const qint64 to = momentKey(finish);
    RegisterDateReader dates(SlashOrderOfFile(registerFile));
    RegisterLineReader reader(registerFile);
    QByteArrayView line;
    qint64 position = 0;
    while (reader.next(line, position)) {
        const RegisterFields f = SplitRegisterFields(line);
        if (f.event.startsWith("@ "))
            continue;
        // An event whose moment does not read is left out, and counted.
        const bool unreadable = !f.hasTime || !dates.date(f.date).isValid() || dates.secondsOfDay(f.time) < 0;
        if (unreadable) {
            if (!line.trimmed().isEmpty())
                ++result.unreadable;
            continue;
        }
        // A vote of 0 or less, including a vote field that does not read, never overwrites an
        // earlier vote.
        if (f.vote <= 0)
            continue;
        const auto found = keysByName.find(std::string_view(f.event.data(), size_t(f.event.size())));
        if (found == keysByName.end())
            continue;
        const QDate date = dates.date(f.date);
        const int seconds = dates.secondsOfDay(f.time);
        const qint64 moment = momentKey(date, seconds);
        // Both ends of the interval are included.
        if (moment < from || moment > to)
            continue;
        for (int key : found->second)
            votes[size_t(key)] = f.vote;
    }
    // A read error discards the counts gathered and reports the device's reason when error is
    // given.
    if (reader.failed()) {
        if (error)
            *error = reader.errorString();
        return false;
    }

    const QString yesText = LoadText(3502);
    const QString noText = LoadText(3503);
    const QString noVoteText = LoadText(3501);
    for (int i = 1; i <= keyCount; ++i) {
        const int v = votes[size_t(i)];
        // 1 takes the no text, 2 the yes text, and any other value the no-vote text.
        const QString &voteText = v == 1 ? noText : v == 2 ? yesText : noVoteText;
        QString status;
        // Keys without a voting right get an empty status unless they voted 1 or 2, and then a
        // prefixed text; neither equals a bare text, so they are never counted.
        if (working[i].VotingRight)
            status = voteText;
        else if (v == 1 || v == 2)
            status = LoadText(2911) + voteText;
        result.statuses.append(status);
        // Counted by the texts, as the statuses read: keys without a voting
        // right never carry a bare vote text.
        if (status == yesText)
            ++result.yes;
        else if (status == noText)
            ++result.no;
        else if (status == noVoteText)
            ++result.noVote;
    }
    // Only keys with a voting right reach the total.
    result.total = result.yes + result.no + result.noVote;
    return true;
}

QStringList VoteReportLines(const QString &heading, const QDateTime &start, const QDateTime &finish,
                            const KeyList &working, const VoteResult &result, bool showNames)
{
    QStringList lines;
    // Heading, start, finish and a blank line, so with showNames the names heading lands at index
    // 4.
    lines << heading << LoadText(2908) + formatMoment(start) << LoadText(2909) + formatMoment(finish) << QString();
    if (showNames) {
        lines << LoadText(2910);
        for (int i = 1; i < working.size(); ++i) {
            // Unlike KeyDisplayName, a blank is added even without an ordinal number; value()
            // gives an empty status for a missing index.
            const QString name =
                (working[i].Owner + u' ' + working[i].OrdinalNumber).leftJustified(kNameWidth, u' ', true);
            lines << name + u' ' + result.statuses.value(i - 1);
        }
        lines << QString();
    }
    lines << LoadText(2912);
    lines << resultLine(LoadText(3502) + u':', result.yes, result.total);
    lines << resultLine(LoadText(3503) + u':', result.no, result.total);
    lines << resultLine(LoadText(3501) + u':', result.noVote, result.total);
    // The share of all keys of the list that have a voting right.
    lines << resultLine(LoadText(2913), result.total, result.keys);
    if (result.unreadable > 0)
        lines << QString() << LoadText(4103).arg(result.unreadable);
    return lines;
}

Printout VoteReportPrintout(const QStringList &reportLines, bool showNames)
{
    Printout out;
    const QString margin = QStringLiteral("   ");
    // Index 4 follows the order VoteReportLines writes in; -1 matches no line.
    const qsizetype namesHeading = showNames ? 4 : -1; // shown in the window only
    for (qsizetype i = 0; i < reportLines.size(); ++i) {
        // The first line is printed as a large title and is also kept as the heading of later
        // pages.
        if (i == 0) {
            out.setBold(true);
            out.setPointSize(18);
            out.printLine(margin + reportLines[0]);
            out.endLine();
            out.setBold(false);
            out.setPointSize(12);
            // Later pages: the statistic's title with the lock's name.
            Printout heading;
            heading.setBold(true);
            heading.setPointSize(12);
            heading.printLine(margin + reportLines[0]);
            out.setPageHeading(heading);
            continue;
        }
        if (i == namesHeading)
            continue;
        out.printLine(margin + reportLines[i]);
    }
    return out;
}
