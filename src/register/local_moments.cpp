#include "register/local_moments.h"

#include <QHash>

namespace {

// Every change of a zone's offset falls on a quarter of an hour of UTC, so
// one offset holds for a whole quarter.
constexpr qint64 kQuarter = 15 * 60;

// The local zone's offset from UTC at a true moment, in seconds. Asking the
// system for it reads the zone anew each time; a download asks for thousands
// of moments in a few hundred quarters of an hour, so the answers are kept,
// with the zone they were given for.
qint64 offsetAt(const QDateTime &utc)
{
    struct Known {
        QByteArray zone;
        QHash<qint64, qint64> offsets; // by quarter of an hour since 1970
    };
    thread_local Known known;
    const qint64 seconds = utc.toSecsSinceEpoch();
    const qint64 quarter = seconds >= 0 ? seconds / kQuarter : (seconds - kQuarter + 1) / kQuarter;
    const QByteArray zone = qgetenv("TZ");
    if (zone != known.zone || known.offsets.size() > 100000) {
        known.zone = zone;
        known.offsets.clear();
    }
    const auto found = known.offsets.constFind(quarter);
    if (found != known.offsets.constEnd())
        return found.value();
    const qint64 offset = utc.toLocalTime().offsetFromUtc();
    known.offsets.insert(quarter, offset);
    return offset;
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
    const QDateTime inUtc = utc.toUTC();
    return inUtc.addSecs(offsetAt(inUtc));
}

QDateTime WallClockToUtc(const QDateTime &wallClock, bool later)
{
    if (!wallClock.isValid())
        return wallClock;
    const QDateTime reading = asUtc(wallClock);
    // The true moment lies between 14 hours before the reading (UTC+14) and
    // 12 hours after it (UTC-12); the offsets in force just outside that
    // window are the ones to try. Every change of a zone's offset lies far
    // more than a day from the next.
    const qint64 before = offsetAt(reading.addSecs(-15 * 3600));
    const qint64 after = offsetAt(reading.addSecs(13 * 3600));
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
        return reading.addSecs(-before); // skipped by the spring change
    return later ? second : first;
}
