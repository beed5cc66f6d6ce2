/*
 * Builds, in one pass over a lock's register file, a record for each key of the days its events
 * fell on, its newest use and how certainly its events were matched. From that record it also
 * answers period counts, staleness and CSV export. ScanKeyActivity reads lines with
 * RegisterLineReader and splits them with SplitRegisterFields. It resolves each distinct owner
 * text once through OwnerTextMatcher, caches the result by raw bytes and dates events with
 * RegisterDateReader. Entry 0 of a KeyList is never a key here, so report.keys[p - 1] belongs to
 * keys[p]. UsesInPeriod needs days sorted, which the scan ensures at its end.
 */
#include "reports/key_activity.h"

#include "register/register_dates.h"
#include "register/register_line.h"
#include "reports/register_scan.h"
#include "storage/csv_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Which keys an owner text of the register stands for.
struct Resolution {
    // Lock-file positions from 1 upward; empty when no key matched the text.
    QVector<int> positions;
    KeyMatch match = KeyMatch::None;
};

// Groups the current keys by the owner text RegisterOwnerText builds for each, so one text can
// stand for several keys.
class OwnerTextMatcher {
public:
    // count_ counts the real keys without entry 0; an empty list gives -1, so no slot number
    // passes the range check in resolve.
    explicit OwnerTextMatcher(const KeyList &keys) : count_(int(keys.size()) - 1)
    {
        for (int i = 1; i < keys.size(); ++i)
            byText_[RegisterOwnerText(keys[i].Owner, i, keys[i].OrdinalNumber)].append(i);
    }

    // An exact text wins; only a text that no current key produces falls back to the slot pattern.
    // With 10 keys, "!12!" stays unmatched because 12 > count_, while with 15 keys it gives
    // position 12 matched BySlot.
    Resolution resolve(const QString &text) const
    {
        Resolution r;
        const auto found = byText_.constFind(text);
        if (found != byText_.constEnd()) {
            r.positions = *found;
            // Several keys with one text are all credited and marked Shared.
            r.match = found->size() == 1 ? KeyMatch::ByName : KeyMatch::Shared;
            return r;
        }
        // "!7!" is written for a key without a holder, "#7" is the holder a
        // downloaded key is given: both name the slot, whoever holds it now.
        static const QRegularExpression slot(QStringLiteral("^(?:!(\\d{1,6})!|#(\\d{1,6}))(?: |$)"));
        const QRegularExpressionMatch m = slot.match(text);
        if (m.hasMatch()) {
            // Only the group of the alternative that matched is captured; at most six digits keep
            // toInt well inside int.
            const int position = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
            if (position >= 1 && position <= count_) {
                r.positions = {position};
                r.match = KeyMatch::BySlot;
            }
        }
        return r;
    }

private:
    int count_;
    QHash<QString, QVector<int>> byText_;
};

// Later kinds are less certain.
KeyMatch leastCertain(KeyMatch a, KeyMatch b)
{
    // Relies on the enum order None, ByName, BySlot, Shared: the higher value wins, so any real
    // match replaces None and a key once Shared stays Shared.
    return int(a) > int(b) ? a : b;
}

} // namespace

KeyActivityReport ScanKeyActivity(const QString &registerFile, const KeyList &keys)
{
    KeyActivityReport report;
    // std::max turns an empty KeyList into zero keys instead of a negative size.
    const int count = std::max(0, int(keys.size()) - 1);
    report.keys.resize(count);
    for (int i = 0; i < count; ++i)
        report.keys[i].position = i + 1;

    QFile file(registerFile);
    // A missing file leaves readable true and every key without a use.
    if (!file.exists())
        return report;
    if (!file.open(QIODevice::ReadOnly)) {
        report.readable = false;
        report.error = file.errorString();
        return report;
    }

    const OwnerTextMatcher matcher(keys);
    // A register holds few distinct owner texts: each is decoded and matched once.
    QHash<QByteArray, int> known;
    QVector<Resolution> resolutions;
    // Used as a set of texts; the values are never read.
    QHash<QString, int> unmatched;
    // The newest moment per key as (day, second) while reading.
    QVector<qint64> newest(count, -1);

    // RegisterLineReader starts at the device position current when it is constructed, which is
    // after SlashOrderOfFile has looked at the file.
    RegisterDateReader dates(SlashOrderOfFile(file));
    RegisterLineReader reader(file);
    QByteArrayView line;
    qint64 position = 0;
    while (reader.next(line, position)) {
        if (line.isEmpty())
            continue;
        const RegisterFields f = SplitRegisterFields(line);
        // Lines starting with "@ " and lines without a TAB, which have no date, are not counted as
        // events.
        if (f.event.startsWith("@ ") || !f.hasDate)
            continue;
        ++report.events;
        // A view over the line's bytes without copying, valid only until the reader moves on; that
        // is why the insert below stores a deep copy.
        const QByteArray key = QByteArray::fromRawData(f.event.data(), f.event.size());
        auto found = known.constFind(key);
        if (found == known.constEnd()) {
            // Decoded only the first time a text is seen; trimming keeps surrounding blanks from
            // defeating the exact match.
            const QString text = Windows1250::decode(f.event.data(), f.event.size()).trimmed();
            resolutions.append(matcher.resolve(text));
            found = known.insert(QByteArray(f.event.data(), f.event.size()), int(resolutions.size()) - 1);
            if (resolutions.back().positions.isEmpty())
                unmatched.insert(text, 0);
        }
        const Resolution &r = resolutions[*found];
        if (r.positions.isEmpty()) {
            ++report.unmatchedEvents;
            continue;
        }
        const QDate day = dates.date(f.date);
        if (!day.isValid()) {
            // Counted once per matched key, so a text shared by 3 keys adds 3.
            report.undatedEvents += r.positions.size();
            continue;
        }
        // A missing time, or one that does not read (-1), is taken as midnight; the event still
        // counts on its day.
        const int seconds = f.hasTime ? std::max(0, dates.secondsOfDay(f.time)) : 0;
        // Seconds since Julian day 0: day 2460000 at 10:30:00 gives 2460000 * 86400 + 37800.
        const qint64 moment = day.toJulianDay() * 86400 + seconds;
        for (const int p : r.positions) {
            KeyActivity &a = report.keys[p - 1];
            a.days.append(int(day.toJulianDay()));
            // newest starts at -1, so the first matched moment always replaces it.
            newest[p - 1] = std::max(newest[p - 1], moment);
            a.match = leastCertain(a.match, r.match);
            if (r.match == KeyMatch::Shared)
                a.sharedWith = std::max(a.sharedWith, int(r.positions.size()));
        }
    }
    // Counts gathered before a read error are kept; only readable and error change.
    if (reader.failed()) {
        report.readable = false;
        report.error = reader.errorString();
    }
    for (int i = 0; i < count; ++i) {
        KeyActivity &a = report.keys[i];
        // Downloads append in time order; a clock set back between two of them does not.
        if (!std::is_sorted(a.days.begin(), a.days.end()))
            std::sort(a.days.begin(), a.days.end());
        // Split back: newest / 86400 is the day and the remainder the second, so 37800 gives
        // 10:30:00; UTC keeps the wall-clock reading from being shifted by a time zone.
        if (newest[i] >= 0)
            a.lastUse = QDateTime(QDate::fromJulianDay(newest[i] / 86400),
                                  QTime::fromMSecsSinceStartOfDay(int(newest[i] % 86400) * 1000), Qt::UTC);
    }
    report.unmatchedOwners = unmatched.keys();
    std::sort(report.unmatchedOwners.begin(), report.unmatchedOwners.end());
    return report;
}

int UsesInPeriod(const KeyActivity &key, const QDate &from, const QDate &to)
{
    // Binary search over the sorted days: lower_bound of from and upper_bound of to include both
    // ends. Days {10, 12, 12, 15} with from 12 and to 14 give 3 - 1 = 2.
    const auto begin = std::lower_bound(key.days.begin(), key.days.end(), int(from.toJulianDay()));
    const auto end = std::upper_bound(key.days.begin(), key.days.end(), int(to.toJulianDay()));
    // A period with to before from gives 0 instead of a negative count.
    return end > begin ? int(end - begin) : 0;
}

bool NotSeenSince(const KeyActivity &key, const QDate &since)
{
    // Only the date is compared, so a last use on `since` itself counts as seen.
    return !key.lastUse.isValid() || key.lastUse.date() < since;
}

QString KeyMatchText(const KeyActivity &key)
{
    switch (key.match) {
    case KeyMatch::ByName:
        return LoadText(4879);
    case KeyMatch::BySlot:
        return LoadText(4880);
    case KeyMatch::Shared:
        // Only the Shared text takes an argument, the number of keys sharing the owner text; None
        // gives an empty string.
        return LoadText(4881).arg(key.sharedWith);
    case KeyMatch::None:
        break;
    }
    return QString();
}

QByteArray KeyActivityCsv(const KeyList &keys, const KeyActivityReport &report, const QVector<int> &positions,
                          const QDate &from, const QDate &to, const QDate &since, QChar separator)
{
    const QStringList header = {LoadText(4820), LoadText(4821), LoadText(4874),
                                LoadText(4875), LoadText(4888), LoadText(4876)};
    QList<QStringList> rows;
    for (const int p : positions) {
        // Positions must lie in 1..report.keys.size(); the same position indexes the KeyList
        // directly because entry 0 is not a key.
        const KeyActivity &a = report.keys.at(p - 1);
        const KeyRecord &key = keys.at(p);
        QString status;
        // A key never used and a key last used before `since` get different status texts; a key
        // seen since then gets an empty status.
        if (!a.lastUse.isValid())
            status = LoadText(4877);
        else if (NotSeenSince(a, since))
            status = LoadText(4878);
        QStringList row = {key.Identifier.trimmed(),
                           RegisterOwnerText(key.Owner, p, key.OrdinalNumber),
                           a.lastUse.isValid() ? a.lastUse.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString(),
                           QString::number(UsesInPeriod(a, from, to)),
                           status,
                           KeyMatchText(a)};
        rows << row;
    }
    return CsvDocument(header, rows, separator);
}
