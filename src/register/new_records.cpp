#include "register/new_records.h"

#include "register/time_reconstruction.h"

namespace {

// A unit reset sets the counter back to its last saved tenth minute.
constexpr qint64 kResetSlack = 11;
// How far before the mark the oldest record of an overrun ring may seem to
// lie: the PC's clock may have been off by this much at either download.
constexpr qint64 kClockSlackSecs = 60 * 60;

} // namespace

NewRecords NewRecordsSinceMark(const std::optional<DownloadMark> &mark, bool fileEndsAsMarked,
                               const RegisterImage &image, bool voting, const QVector<qint64> &pcMinutes,
                               const QDateTime &downloadUtc)
{
    NewRecords result;
    if (!mark)
        return result;
    if (!fileEndsAsMarked) {
        result.verdict = MarkVerdict::FileChanged;
        return result;
    }
    const int ring = RegisterImage::Records;
    const int count = RecordCount(image);
    const int w = image.writeIndex();
    const int since = (w - mark->writeIndex + ring) % ring;
    // The mark's newest record still in its place; of a mark taken from an
    // empty ring, a ring that has not filled since.
    const bool markedStands =
        mark->records == 0 ? count < ring : RecordBytes(image, (mark->writeIndex + ring - 1) % ring) == mark->newest;
    if (!markedStands) {
        // The marked record was overwritten: a whole ring or more since the
        // mark, when even the oldest record left is later than the mark.
        const QDateTime oldest = downloadUtc.addSecs(-60 * (pcMinutes.isEmpty() ? 0 : pcMinutes.last()));
        if (count == ring && oldest >= mark->downloadUtc.addSecs(-kClockSlackSecs)) {
            result.verdict = MarkVerdict::Overrun;
            result.count = count;
        } else {
            result.verdict = MarkVerdict::UnitChanged;
        }
        return result;
    }
    if (mark->records > 0 && mark->counter >= 0 && image.hasClockReading() && since < pcMinutes.size()) {
        // The marked record's age can only have grown since the mark.
        const int span = ClockRange(voting) + 1;
        const int clock = DecodeRecord(image, (mark->writeIndex + ring - 1) % ring, voting).ClockValue;
        const qint64 ageThen = CounterToPcMinutes(((mark->counter - clock) % span + span) % span);
        if (pcMinutes.at(since) + kResetSlack < ageThen) {
            result.verdict = MarkVerdict::CounterBack;
            return result;
        }
    }
    result.verdict = MarkVerdict::Continued;
    result.count = since;
    return result;
}

const char *MarkVerdictText(MarkVerdict verdict)
{
    switch (verdict) {
    case MarkVerdict::NoMark:
        return "no download mark: new events by their times";
    case MarkVerdict::FileChanged:
        return "the register file changed since the mark: new events by their times";
    case MarkVerdict::UnitChanged:
        return "the unit does not continue the marked ring (reset or replaced): new events by their times";
    case MarkVerdict::CounterBack:
        return "the unit's counter went back since the mark: new events by their times";
    case MarkVerdict::Continued:
        return "mark found: the records written since it are new";
    case MarkVerdict::Overrun:
        return "mark found, more than a ring written since: events lost";
    }
    return "";
}
