#include "register/local_moments.h"

namespace {

// The local zone's offset from UTC at a true moment, in seconds.
qint64 offsetAt(const QDateTime &utc)
{
    return utc.toLocalTime().offsetFromUtc();
}

QDateTime asUtc(const QDateTime &wallClock)
{
    return QDateTime(wallClock.date(), wallClock.time(), Qt::UTC);
}

} // namespace

QDateTime UtcToWallClock(const QDateTime &utc)
{
    if (!utc.isValid())
        return utc;
    const QDateTime local = utc.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime WallClockToUtc(const QDateTime &wallClock, bool later)
{
    if (!wallClock.isValid())
        return wallClock;
    const QDateTime reading = asUtc(wallClock);
    // The offsets in force a little before and a little after the reading:
    // every change of a zone's offset lies far more than half a day from the
    // next, and none is larger than a few hours.
    const qint64 before = offsetAt(reading.addSecs(-12 * 3600));
    const qint64 after = offsetAt(reading.addSecs(12 * 3600));
    QDateTime first;
    QDateTime second;
    for (const qint64 offset : {before, after}) {
        const QDateTime candidate = reading.addSecs(-offset);
        if (UtcToWallClock(candidate) != reading)
            continue;
        if (!first.isValid() || candidate < first)
            first = candidate;
        if (!second.isValid() || candidate > second)
            second = candidate;
    }
    if (!first.isValid())
        return reading.addSecs(-before);  // skipped by the spring change
    return later ? second : first;
}
