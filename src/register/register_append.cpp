#include "register/register_append.h"

#include "register/register_file.h"
#include "register/register_line.h"
#include "register/time_reconstruction.h"
#include "storage/date_formats.h"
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

QStringList ComposeDownloadLines(const RegisterAppend &in, const KeyList &keys, const QString &processingText,
                                 const QString &downloadText)
{
    QStringList lines;
    lines.reserve(in.newestFirst.size() + 2);
    lines << ComposeSystemLine(in.processedAt, processingText);
    lines << ComposeSystemLine(in.downloadedAt.toDateTime(), downloadText);
    if (!in.lostEventsText.isEmpty()) {
        if (const std::optional<LostEvents> lost = FindLostEvents(in))
            lines << ComposeSystemLine(lost->oldestRead, in.lostEventsText);
    }
    const qsizetype count = qMin(in.newestFirst.size(), in.pcMinutes.size());
    for (qsizetype k = count - 1; k >= 0; --k) {
        DateParts when = in.downloadedAt;
        SubtractMinutes(when, in.pcMinutes.at(k));
        const QDateTime moment = when.toDateTime();
        if (moment <= in.newestStored)
            continue;
        const RegisterRecord &r = in.newestFirst.at(k);
        lines << ComposeEventLine(moment, EventOwnerText(keys, r.KeyIndex), in.voting, r.Vote);
    }
    return lines;
}

QString MomentText(const QDateTime &moment)
{
    return DateFormats::formatShortDate(moment.date()) + QLatin1Char(' ') + DateFormats::formatShortTime(moment.time());
}

std::optional<LostEvents> FindLostEvents(const RegisterAppend &in)
{
    if (in.newestFirst.size() < RegisterImage::Records || in.pcMinutes.size() != in.newestFirst.size() ||
        in.newestStored <= ZeroDate())
        return std::nullopt;
    DateParts oldest = in.downloadedAt;
    SubtractMinutes(oldest, in.pcMinutes.last());
    const QDateTime moment = oldest.toDateTime();
    if (moment <= in.newestStored)
        return std::nullopt;
    return LostEvents{in.newestStored, moment};
}

RegisterStoreResult StoreDownloadedRegister(const RegisterImage &image, bool voting, const KeyList &keys,
                                            const DateParts &downloadedAt, const QDateTime &processedAt,
                                            const QString &registerFile,
                                            const std::function<void(int textNumber)> &progress)
{
    auto stage = [&](int text) {
        if (progress)
            progress(text);
    };
    RegisterAppend in;
    in.voting = voting;
    in.downloadedAt = downloadedAt;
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
    const NewestStored stored = NewestStoredMoment(registerFile);
    if (!stored.readable) {
        // Appending without knowing what is there already would repeat events.
        result.error = stored.error;
        return result;
    }
    in.newestStored = stored.moment;
    result.lost = FindLostEvents(in);
    if (result.lost)
        in.lostEventsText = LoadText(3855).arg(MomentText(result.lost->newestStored), MomentText(result.lost->oldestRead));
    const QStringList lines = ComposeDownloadLines(in, keys, LoadText(2517), LoadText(2518));
    if (!AppendRegisterLines(registerFile, lines, &result.error))
        return result;
    result.ok = true;
    result.linesWritten = int(lines.size());
    return result;
}
