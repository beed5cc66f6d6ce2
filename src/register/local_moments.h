#pragma once

#include <QDateTime>

// The register's lines hold wall-clock readings of the PC's time zone; the
// unit counts real minutes. Moments are worked out in UTC and turned into
// wall-clock readings only to be written, so that a change of summer time
// neither repeats nor drops an hour of events.
//
// A wall-clock reading is kept as a QDateTime in Qt::UTC whose date and time
// are the reading itself, as the register file gives it.

// The true moment of a wall-clock reading in the local zone. A reading the
// autumn change makes twice names its first occurrence unless `later` is
// set; one the spring change skips is read with the offset in force before
// the change (2:30 is the moment 3:30 summer time names).
QDateTime WallClockToUtc(const QDateTime &wallClock, bool later = false);

// The wall-clock reading of a true moment in the local zone.
QDateTime UtcToWallClock(const QDateTime &utc);
