/*
 * Decides which register lines pass the viewer's and the printout's criteria by working on the raw
 * Windows-1250 bytes of each line, decoding text only where a byte table cannot answer. Each
 * filter splits a line with SplitRegisterBytes, turns its date and time into a moment through a
 * MomentReader that caches what it has already read, and matches the event through an EventMatcher
 * that keeps the alternatives encoded between calls. PrintFilter carries the previous line's
 * moment from call to call, so a pass must start with restart().
 */
#include "register/register_filter.h"

#include "register/lost_events_mark.h"
#include "storage/date_formats.h"
#include "storage/letter_folding.h"
#include "storage/windows1250.h"

namespace {

constexpr qint64 kSecondsPerDay = 86400;
// When the time cache reaches this many entries it is emptied as a whole.
constexpr qsizetype kTimeCacheLimit = 10000;

QString Decode(QByteArrayView bytes)
{
    return Windows1250::decode(bytes.data(), bytes.size());
}

// The upper case of every byte of the code page as one byte of it, or -1 when
// the upper case is not a single character the code page holds.
struct UpperCaseTable {
    short upper[256];
    // Each byte is decoded, upper-cased and encoded again; the result counts only if it is one
    // byte that decodes back to the same upper case, which rejects characters the encoder had to
    // substitute.
    UpperCaseTable()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString upperText = Windows1250::decode(&byte, 1).toUpper();
            const QByteArray encoded = Windows1250::encode(upperText);
            const bool oneByte = encoded.size() == 1 && Windows1250::decode(encoded) == upperText;
            upper[b] = oneByte ? static_cast<short>(static_cast<uchar>(encoded[0])) : short(-1);
        }
    }
};

// The table is built once, on the first call.
const UpperCaseTable &UpperCase()
{
    static const UpperCaseTable table;
    return table;
}

} // namespace

qint64 MomentOf(const QDate &date, const QTime &time)
{
    // Milliseconds are dropped by integer division; Julian day 2460000 at 01:00:30.700 gives
    // 2460000 * 86400 + 3630.
    return date.toJulianDay() * kSecondsPerDay + time.msecsSinceStartOfDay() / 1000;
}

bool ReadMoment(const QString &text, qint64 *moment)
{
    const QDateTime value = DateFormats::parseGeneral(text);
    if (!value.isValid())
        return false;
    *moment = MomentOf(value.date(), value.time());
    return true;
}

bool ReadDateCriterion(const QString &text, DateBounds *bounds)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // Only the first " - " splits the text; without one, first and last are the same day, so the
    // range covers that single day.
    const qsizetype dash = trimmed.indexOf(QStringLiteral(" - "));
    const QString first = dash < 0 ? trimmed : trimmed.left(dash);
    const QString last = dash < 0 ? trimmed : trimmed.mid(dash + 2);
    qint64 from = 0;
    qint64 to = 0;
    if (!ReadMoment(first, &from) || !ReadMoment(last, &to))
        return false;
    // For a day with no time, from = to = D * 86400 before this line, so the range ends at D *
    // 86400 + 86399, which is 23:59:59 of that day.
    to += kSecondsPerDay - 1;
    // The bounds are written only after every check passes, so a failed text leaves them as they
    // were.
    if (to < from)
        return false;
    bounds->from = from;
    bounds->to = to;
    return true;
}

QStringList EventAlternatives(const QString &text)
{
    QStringList alternatives;
    // For example, "abc / / Def" gives ABC and DEF.
    for (const QString &piece : text.trimmed().split(QLatin1Char('/'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            alternatives.append(trimmed.toUpper());
    }
    return alternatives;
}

bool EventMatches(QByteArrayView event, const QStringList &alternatives)
{
    if (alternatives.isEmpty())
        return false;
    const QString upper = Decode(event).toUpper();
    for (const QString &alternative : alternatives)
        if (upper.contains(alternative))
            return true;
    return false;
}

bool EventMatcher::matches(QByteArrayView event, const QStringList &alternatives, bool fold)
{
    // Re-encoding runs only when the alternatives or the fold setting differ from the last call; a
    // pass with fixed criteria encodes them once.
    if (alternatives != alternatives_ || fold != fold_) {
        alternatives_ = alternatives;
        fold_ = fold;
        encoded_.clear();
        for (const QString &alternative : alternatives) {
            const QString text = fold ? FoldLetters(alternative) : alternative;
            const QByteArray bytes = Windows1250::encode(text);
            // An alternative that does not survive the round trip through the code page cannot
            // occur in the event's bytes, so it is left out.
            if (Windows1250::decode(bytes) == text)
                encoded_.append(bytes);
        }
    }
    if (alternatives_.isEmpty())
        return false;
    if (fold_)
        return matchesFolded(event);
    const UpperCaseTable &table = UpperCase();
    // The buffer is kept between calls so that a long pass does not allocate once per line.
    upper_.resize(event.size());
    for (qsizetype i = 0; i < event.size(); ++i) {
        const short u = table.upper[static_cast<uchar>(event[i])];
        // One byte without a single-byte upper case sends the whole event to the decoding path.
        if (u < 0)
            return EventMatches(event, alternatives_);
        upper_[i] = static_cast<char>(u);
    }
    for (const QByteArray &alternative : encoded_)
        if (QByteArrayView(upper_).indexOf(alternative) >= 0)
            return true;
    return false;
}

bool EventMatcher::matchesFolded(QByteArrayView event)
{
    static const Windows1250Folding folding;
    upper_.clear();
    // The folded bytes go into the same buffer; the alternatives were folded with FoldLetters
    // before being encoded, so both sides are in the same form.
    folding.fold(event, upper_);
    for (const QByteArray &alternative : encoded_)
        if (QByteArrayView(upper_).indexOf(alternative) >= 0)
            return true;
    return false;
}

RawRegisterFields SplitRegisterBytes(QByteArrayView line)
{
    RawRegisterFields fields;
    // The fields are views into the line, nothing is copied, and anything after a third TAB (the
    // vote) is ignored. As in ParseRegisterLine, a line with one TAB is date TAB event, and one
    // without a TAB is all event.
    const qsizetype t1 = line.indexOf('\t');
    if (t1 < 0) {
        fields.event = line;
    } else {
        fields.date = line.first(t1);
        const qsizetype t2 = line.indexOf('\t', t1 + 1);
        if (t2 < 0) {
            fields.event = line.sliced(t1 + 1);
        } else {
            fields.time = line.sliced(t1 + 1, t2 - t1 - 1);
            const qsizetype t3 = line.indexOf('\t', t2 + 1);
            fields.event = t3 < 0 ? line.sliced(t2 + 1) : line.sliced(t2 + 1, t3 - t2 - 1);
        }
    }
    fields.system = fields.event.startsWith("@ ");
    return fields;
}

RegisterLine ParseRegisterBytes(qint64 position, QByteArrayView line, bool cut)
{
    RegisterLine record;
    // A 5000-byte line is decoded from its first 4096 bytes only and comes back marked as cut.
    ParseRegisterLine(record, position, Decode(line.first(std::min(line.size(), kKeptLineBytes))));
    record.Cut = cut || line.size() > kKeptLineBytes;
    return record;
}

void MomentReader::setOrder(SlashOrder order)
{
    if (order == order_)
        return;
    order_ = order;
    // The cached date was read in the old order, so it is dropped to force a fresh reading.
    lastDate_ = QByteArray();
}

bool MomentReader::read(QByteArrayView date, QByteArrayView time, qint64 *moment)
{
    // A default QByteArray is null, so the first call always reads the date.
    if (date != QByteArrayView(lastDate_) || lastDate_.isNull()) {
        lastDate_ = date.toByteArray();
        // An empty date would leave a null array and be read again on every line; an empty
        // non-null one lets it hit the cache.
        if (lastDate_.isNull())
            lastDate_ = QByteArray("");
        const QDate day = ReadRegisterDate(date, order_);
        lastDateOk_ = day.isValid();
        lastDay_ = lastDateOk_ ? day.toJulianDay() : 0;
    }
    if (!lastDateOk_)
        return false;
    // Unreadable times are cached as -1 as well, so they are not read twice.
    auto it = times_.constFind(time.toByteArray());
    int seconds = -1;
    if (it != times_.constEnd()) {
        seconds = it.value();
    } else {
        seconds = ReadRegisterTime(time);
        if (times_.size() >= kTimeCacheLimit)
            times_.clear();
        times_.insert(time.toByteArray(), seconds);
    }
    if (seconds < 0)
        return false;
    *moment = lastDay_ * kSecondsPerDay + seconds;
    return true;
}

bool ViewerFilter::accepts(QByteArrayView line)
{
    const RawRegisterFields fields = SplitRegisterBytes(line);
    // System lines skip both criteria; the lost-events mark shows even when system messages are
    // hidden.
    if (fields.system)
        return showSystemMessages || IsLostEventsMark(fields.event);
    if (!dateText.isEmpty()) {
        moments_.setOrder(dateOrder);
        qint64 moment = 0;
        if (!moments_.read(fields.date, fields.time, &moment))
            return false;
        // Both bounds are inclusive.
        if (moment < dateBounds.from || moment > dateBounds.to)
            return false;
    }
    if (!eventText.isEmpty() && !events_.matches(fields.event, alternatives, foldLetters))
        return false;
    return true;
}

bool PrintFilter::accepts(QByteArrayView line)
{
    const RawRegisterFields fields = SplitRegisterBytes(line);
    moments_.setOrder(dateOrder);
    qint64 moment = 0;
    // A line that does not read takes the moment of the line before it; the first line of a pass
    // takes -1.
    if (moments_.read(fields.date, fields.time, &moment))
        previousMoment_ = moment;
    else
        moment = previousMoment_;
    // The -1 of a line with no readable moment before it is rejected even when start is negative.
    if (moment == kBeforeAnyInterval || moment < start || moment > finish)
        return false;
    // Unlike the viewer, a system line must lie in the interval first.
    if (fields.system)
        return includeSystem || IsLostEventsMark(fields.event);
    if (!eventText.trimmed().isEmpty() && !events_.matches(fields.event, alternatives, foldLetters))
        return false;
    return true;
}
