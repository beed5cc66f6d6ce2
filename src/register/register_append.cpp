#include "register/register_append.h"

#include "core/log_categories.h"
#include "register/local_moments.h"
#include "register/register_file.h"
#include "register/register_line.h"
#include "register/register_overlap.h"
#include "register/time_reconstruction.h"
#include "storage/date_formats.h"
#include "storage/write_lease.h"
#include "texts/load_text.h"

QString EventOwnerText(const KeyList &keys, int keyIndex)
{
    const int slot = keyIndex + 1;
    if (slot >= 1 && slot < keys.size()) {
        const KeyRecord &key = keys.at(slot);
        return RegisterOwnerText(key.Owner, slot, key.OrdinalNumber);
    }
    return RegisterOwnerText(QString(), slot, QString());
}

QDateTime RegisterAppend::downloadUtc() const
{
    return downloadedAtUtc.isValid() ? downloadedAtUtc.toUTC() : WallClockToUtc(downloadedAt.toDateTime());
}

QVector<QDateTime> EventMomentsUtc(const RegisterAppend &in)
{
    // The unit counts real minutes: they are taken from the true moment of
    // the download, not from its wall-clock reading.
    const DateParts basis = DateParts::fromDateTime(in.downloadUtc());
    const qsizetype count = qMin(in.newestFirst.size(), in.pcMinutes.size());
    QVector<QDateTime> moments(count);
    const bool stretch = in.storedIndex >= 0 && in.stretchRead > 0 && in.stretchStored > 0;
    for (qsizetype k = 0; k < count; ++k) {
        DateParts when = basis;
        const qint64 minutes = in.pcMinutes.at(k);
        SubtractMinutes(when, stretch && k < in.storedIndex
                                  ? StretchedMinutes(minutes, in.stretchRead, in.stretchStored)
                                  : minutes);
        moments[k] = when.toDateTime();
    }
    return moments;
}

QDateTime StoredMomentUtc(const QDateTime &newestStored)
{
    if (!newestStored.isValid() || newestStored <= ZeroDate())
        return QDateTime();
    return WallClockToUtc(newestStored);
}

QStringList ComposeDownloadLines(const RegisterAppend &in, const KeyList &keys, const QString &processingText,
                                 const QString &downloadText)
{
    QStringList lines;
    lines.reserve(in.newestFirst.size() + 2);
    lines << ComposeSystemLine(in.processedAt, processingText, in.style);
    lines << ComposeSystemLine(in.downloadedAt.toDateTime(), downloadText, in.style);
    if (!in.lostEventsText.isEmpty() && in.lostEventsAt.isValid())
        lines << ComposeSystemLine(in.lostEventsAt, in.lostEventsText, in.style);
    const QVector<QDateTime> moments = EventMomentsUtc(in);
    const QDateTime stored = StoredMomentUtc(in.newestStored);
    for (qsizetype k = moments.size() - 1; k >= 0; --k) {
        if (in.storedIndex >= 0 ? k >= in.storedIndex : stored.isValid() && moments.at(k) <= stored)
            continue;
        const RegisterRecord &r = in.newestFirst.at(k);
        lines << ComposeEventLine(UtcToWallClock(moments.at(k)), EventOwnerText(keys, r.KeyIndex), in.voting, r.Vote,
                                  in.style);
    }
    return lines;
}

QString MomentText(const QDateTime &moment)
{
    return DateFormats::formatShortDate(moment.date()) + QLatin1Char(' ') + DateFormats::formatShortTime(moment.time());
}

std::optional<LostEvents> FindLostEvents(const RegisterAppend &in)
{
    const QDateTime stored = StoredMomentUtc(in.newestStored);
    if (in.newestFirst.size() < RegisterImage::Records || in.pcMinutes.size() != in.newestFirst.size() ||
        !stored.isValid() || in.storedIndex >= 0)
        return std::nullopt;
    const QDateTime oldest = EventMomentsUtc(in).last();
    if (oldest <= stored)
        return std::nullopt;
    return LostEvents{in.newestStored, UtcToWallClock(oldest)};
}

namespace {

// A register line's moment must be one the calendar has, after 1900: a year 0
// or an empty date, once appended, would stop every later download.
bool RealRegisterMoment(const QDateTime &moment)
{
    return moment.isValid() && moment.date().year() > 1900;
}

QString UnrealMomentText(const DateParts &p)
{
    return QStringLiteral("%1.%2.%3 %4:%5")
        .arg(p.day)
        .arg(p.month)
        .arg(p.year)
        .arg(p.hour)
        .arg(p.minute, 2, 10, QLatin1Char('0'));
}

// A moment as the file writes them, for the lines about it.
QString StyledMomentText(const QDateTime &moment, const RegisterDateStyle &style)
{
    return WriteRegisterDate(moment.date(), style) + QLatin1Char(' ') + WriteRegisterTime(moment.time(), style);
}

// Without a usable mark: the file's newest lines are looked for among the
// records and the times decide the rest. False when the operator chose to
// store nothing (result says why).
bool storeByTime(RegisterAppend &in, const NewestStored &stored, const KeyList &keys, bool voting,
                 const std::function<bool(const QString &question)> &appendAnyway,
                 const std::function<DisagreementAnswer(const QString &question)> &askDisagreement,
                 RegisterStoreResult &result)
{
    // A newest line that cannot be read, or one later than this download,
    // leaves the events to append a guess: the operator decides.
    QString doubt;
    if (stored.hasLine && !stored.momentRead)
        doubt = LoadText(4100);
    else if (stored.momentRead && StoredMomentUtc(stored.moment) > in.downloadUtc())
        doubt = LoadText(4101).arg(MomentText(in.downloadedAt.toDateTime()));
    if (!doubt.isEmpty()) {
        doubt += QStringLiteral("\r\n\"") + stored.line + QStringLiteral("\"");
        if (!appendAnyway || !appendAnyway(doubt + QStringLiteral("\r\n") + LoadText(4102))) {
            result.stopped = true;
            result.error = doubt;
            return false;
        }
        in.newestStored = ZeroDate();
    }
    if (!stored.recentEvents.isEmpty() && in.newestStored > ZeroDate()) {
        const QVector<QDateTime> moments = EventMomentsUtc(in);
        QStringList owners;
        for (const RegisterRecord &r : in.newestFirst)
            owners << EventOwnerText(keys, r.KeyIndex);
        const StoredEventMatch match = FindStoredEvent(moments, owners, stored.recentEvents);
        // Another record of the owner than the one at the stored minute is
        // taken for the stored event only when the older lines agree with its
        // neighbours, or when what parts them is what a counter does: going
        // round unseen (whole ranges) or running at another rate (a small
        // share of the time since then). A full ring may have overwritten the
        // stored event, so there only the neighbours count.
        bool trusted = match.index >= 0 && (match.disagreement() == 0 ||
                                            FindStoredEventRun(moments, owners, stored.recentEvents, match.index) >= 2);
        if (match.index >= 0 && !trusted && in.newestFirst.size() < RegisterImage::Records) {
            const qint64 span = CounterToPcMinutes(qint64(ClockRange(voting)) + 1);
            const qint64 since = match.storedUtc.secsTo(in.downloadUtc()) / 60;
            const qint64 off = qAbs(match.disagreement());
            const qint64 rounds = (off + span / 2) / span;
            trusted = qAbs(off - rounds * span) <= since / 1000 + 2 + rounds;
        }
        if (trusted) {
            in.storedIndex = match.index;
            result.disagreement = match.disagreement();
        }
        // A minute apart is the counter's phase against the PC's clock, not a
        // disagreement worth a question.
        if (trusted && qAbs(result.disagreement) > 1) {
            const QString question =
                LoadText(4105)
                    .arg(stored.recentEvents.first().owner, MomentText(UtcToWallClock(match.readUtc)),
                         MomentText(stored.recentEvents.first().moment))
                    .arg(qAbs(result.disagreement)) +
                QStringLiteral("\r\n") + LoadText(4106);
            const DisagreementAnswer answer = askDisagreement ? askDisagreement(question) : DisagreementAnswer::AsRead;
            if (answer == DisagreementAnswer::Stop) {
                result.stopped = true;
                result.error = question;
                return false;
            }
            if (answer == DisagreementAnswer::MeetStored) {
                const QDateTime basis = in.downloadUtc();
                in.stretchRead = match.readUtc.secsTo(basis) / 60;
                in.stretchStored = match.storedUtc.secsTo(basis) / 60;
            }
        }
    }
    result.lost = FindLostEvents(in);
    return true;
}

} // namespace

RegisterStoreResult
StoreDownloadedRegister(const RegisterImage &image, bool voting, const KeyList &keys, const DateParts &downloadedAt,
                        const QDateTime &processedAt, const QString &registerFile,
                        const std::function<void(int textNumber)> &progress,
                        const std::function<bool(const QString &question)> &appendAnyway,
                        const std::function<DisagreementAnswer(const QString &question)> &askDisagreement,
                        const std::optional<DownloadMark> &mark, const QDateTime &downloadedAtUtc)
{
    auto stage = [&](int text) {
        if (progress)
            progress(text);
    };
    if (!RealRegisterMoment(downloadedAt.toDateTime()) || !RealRegisterMoment(processedAt)) {
        RegisterStoreResult refused;
        refused.error = LoadText(4760).arg(RealRegisterMoment(processedAt) ? UnrealMomentText(downloadedAt)
                                                                           : processedAt.toString(Qt::ISODate));
        return refused;
    }
    RegisterAppend in;
    in.voting = voting;
    in.downloadedAt = downloadedAt;
    in.downloadedAtUtc = downloadedAtUtc;
    in.processedAt = processedAt;
    stage(2513);
    in.newestFirst = RecordsNewestFirst(image, voting);
    // The reconstruction reverses the list, lifts the readings past resets and
    // reverses it again; it does not yield, so the stages are named up front.
    stage(2514);
    stage(2515);
    stage(2514);
    const std::optional<int> reference =
        image.hasClockReading() ? std::optional<int>(image.clockReading()) : std::nullopt;
    RegisterStoreResult result;
    in.pcMinutes = MinutesBeforeDownload(in.newestFirst, reference, ClockRange(voting));
    // A reading beyond the counter's range cannot come from a working counter.
    // A newest record ahead of the reading is not reported: the counter
    // starting again since the last event gives the same readings, and a
    // voting lock's counter does that every few days.
    result.counterSuspect = reference && *reference > ClockRange(voting);

    stage(2516);
    // From the read of the newest line to the append: two PCs downloading
    // this lock's register must not interleave their lines or both append
    // the same events.
    WriteLease lease(registerFile);
    if (!lease.acquire()) {
        result.error = lease.heldText();
        return result;
    }
    const NewestStored stored = NewestStoredMoment(registerFile, mark ? mark->order : SlashOrder::Unknown);
    if (!stored.readable) {
        // Appending without knowing what is there already would repeat events.
        result.error = stored.error;
        return result;
    }
    in.newestStored = stored.moment;
    // A file keeps its style; a new one gets one the reader takes back.
    in.style = stored.style.isValid() ? stored.style : NewRegisterFileStyle();
    const QDateTime downloadUtc = in.downloadUtc();
    const NewRecords byMark =
        NewRecordsSinceMark(mark, mark && FileEndsAsMarked(*mark, ReadRegisterFileEnd(registerFile)), image, voting,
                            in.pcMinutes, downloadUtc);
    result.verdict = byMark.verdict;
    // Without any mark (the first download here, a file from the Windows
    // program) the times deciding is what the file's writer expects; a mark
    // that no longer fits is news for the operator.
    result.timesDecided = !byMark.byIdentity() && byMark.verdict != MarkVerdict::NoMark && stored.hasLine;
    qCInfo(zorRegister()) << "register download:" << MarkVerdictText(byMark.verdict) << "- new records"
                          << (byMark.byIdentity() ? QString::number(byMark.count) : QStringLiteral("by time"));
    if (byMark.byIdentity()) {
        in.storedIndex = byMark.count;
        if (byMark.verdict == MarkVerdict::Overrun && !in.pcMinutes.isEmpty()) {
            // From the newest line stored (the last download's own line when
            // it brought nothing) to the oldest record the ring still holds.
            result.lost = LostEvents{stored.momentRead ? stored.moment : UtcToWallClock(mark->downloadUtc),
                                     UtcToWallClock(EventMomentsUtc(in).last())};
            qCInfo(zorRegister()) << "register download: events lost between" << result.lost->newestStored << "and"
                                  << result.lost->oldestRead;
        }
    } else {
        if (!storeByTime(in, stored, keys, voting, appendAnyway, askDisagreement, result))
            return result;
    }
    if (result.lost) {
        in.lostEventsAt = result.lost->oldestRead;
        in.lostEventsText = LoadText(3855).arg(StyledMomentText(result.lost->newestStored, in.style),
                                               StyledMomentText(result.lost->oldestRead, in.style));
    }
    // Judged as the lines will show them: west of Greenwich a moment still
    // in 1901 by UTC is in 1900 by the wall clock.
    for (const QDateTime &moment : EventMomentsUtc(in)) {
        const QDateTime shown = UtcToWallClock(moment);
        if (!RealRegisterMoment(shown)) {
            result.error = LoadText(4760).arg(MomentText(shown));
            return result;
        }
    }
    const QStringList lines = ComposeDownloadLines(in, keys, LoadText(2517), LoadText(2518));
    if (!AppendRegisterLines(registerFile, lines, &result.error)) {
        qCInfo(zorRegister()) << "register download: append failed:" << result.error;
        return result;
    }
    result.ok = true;
    // A file that cannot be read back leaves no mark: the next download then
    // goes by the times.
    if (const std::optional<RegisterFileEnd> end = ReadRegisterFileEnd(registerFile))
        // The order the lines were read and written in; for a file whose
        // dates have not told it yet, the regional one they were written in.
        result.newMark = MarkOfDownload(image, *end, downloadUtc,
                                        stored.order != SlashOrder::Unknown ? stored.order : RegionalSlashOrder());
    result.linesWritten = int(lines.size());
    return result;
}
