#include "register/register_overlap.h"

#include "register/local_moments.h"

#include <cstdlib>

namespace {

// The minutes between two moments, for gaps between events.
qint64 minutesBetween(const QDateTime &older, const QDateTime &newer)
{
    return older.secsTo(newer) / 60;
}

// How many of the file's newest events the records from `index` on repeat,
// owner by owner, with the same minutes between them (one minute of rounding
// allowed).
int agreeingRun(const QVector<QDateTime> &momentsUtc, const QStringList &owners, const QVector<QDateTime> &storedUtc,
                const QVector<StoredEvent> &stored, qsizetype index)
{
    int run = 1;
    for (qsizetype j = 1; j < stored.size() && index + j < owners.size(); ++j) {
        if (owners.at(index + j) != stored.at(j).owner)
            break;
        const qint64 readGap = minutesBetween(momentsUtc.at(index + j), momentsUtc.at(index));
        const qint64 storedGap = minutesBetween(storedUtc.at(j), storedUtc.at(0));
        if (std::llabs(readGap - storedGap) > 1)
            break;
        ++run;
    }
    return run;
}

} // namespace

StoredEventMatch FindStoredEvent(const QVector<QDateTime> &momentsUtc, const QStringList &owners,
                                 const QVector<StoredEvent> &stored)
{
    StoredEventMatch match;
    if (stored.isEmpty() || momentsUtc.size() != owners.size())
        return match;
    // A wall-clock reading the autumn change makes twice may be either.
    const QDateTime first = WallClockToUtc(stored.first().moment);
    const QDateTime second = WallClockToUtc(stored.first().moment, true);
    QVector<QDateTime> storedUtc;
    for (const StoredEvent &e : stored)
        storedUtc.append(WallClockToUtc(e.moment));

    int bestRun = 0;
    qint64 bestDistance = 0;
    for (qsizetype k = 0; k < owners.size(); ++k) {
        if (owners.at(k) != stored.first().owner)
            continue;
        const QDateTime &read = momentsUtc.at(k);
        if (read == first || read == second) {
            // The newest record of that owner at that minute: the file's
            // newest line.
            match.index = k;
            match.storedUtc = read;
            match.readUtc = read;
            return match;
        }
        const int run = agreeingRun(momentsUtc, owners, storedUtc, stored, k);
        const qint64 distance = std::llabs(read.secsTo(first));
        if (run > bestRun || (run == bestRun && distance < bestDistance)) {
            bestRun = run;
            bestDistance = distance;
            match.index = k;
            match.storedUtc = first;
            match.readUtc = read;
        }
    }
    return match;
}

int FindStoredEventRun(const QVector<QDateTime> &momentsUtc, const QStringList &owners,
                       const QVector<StoredEvent> &stored, qsizetype index)
{
    if (stored.isEmpty() || index < 0 || index >= owners.size() || momentsUtc.size() != owners.size())
        return 0;
    QVector<QDateTime> storedUtc;
    for (const StoredEvent &e : stored)
        storedUtc.append(WallClockToUtc(e.moment));
    return agreeingRun(momentsUtc, owners, storedUtc, stored, index);
}

qint64 StretchedMinutes(qint64 minutes, qint64 matchedRead, qint64 matchedStored)
{
    if (matchedRead <= 0 || matchedStored <= 0)
        return minutes;
    // Rounded to the nearest minute; the products stay far inside 64 bits
    // for any reach of a register.
    return (minutes * matchedStored * 2 + matchedRead) / (matchedRead * 2);
}
