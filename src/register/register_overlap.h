#pragma once

#include "register/register_file.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

// Where the file's newest stored event lies in a new read-out. The ring of a
// lock that is downloaded in time still holds that event; finding it tells
// which records are new whatever the times computed for them, and whether
// those times agree with the file's.
struct StoredEventMatch {
    // The record (index in newest-first order) that is the newest stored
    // event; -1 when the read-out holds no record of its owner.
    qsizetype index = -1;
    // The true moment the file gives that event and the one the read-out
    // gives it; equal when the two agree.
    QDateTime storedUtc;
    QDateTime readUtc;
    qint64 disagreement() const { return readUtc.secsTo(storedUtc) / 60; } // minutes, + when the file is later
};

// `momentsUtc` and `owners` are the records' true moments and owner texts,
// newest first; `stored` the file's newest event lines, newest first, with
// wall-clock moments. A record of the newest stored owner at the stored
// minute is the match; without one, the record of that owner whose older
// neighbours repeat the file's older lines (owners and the minutes between
// them) best, the nearest in time among equals.
StoredEventMatch FindStoredEvent(const QVector<QDateTime> &momentsUtc, const QStringList &owners,
                                 const QVector<StoredEvent> &stored);

// How many of the file's newest events the records from `index` on repeat,
// owner by owner and with the same minutes between them.
int FindStoredEventRun(const QVector<QDateTime> &momentsUtc, const QStringList &owners,
                       const QVector<StoredEvent> &stored, qsizetype index);

// The minutes before the download of a record newer than the match, stretched
// so that the matched record's would be the file's: a counter running at
// another rate than reckoned, or a clock off since the last download, is
// spread over the events since then. `matchedRead` and `matchedStored` are the
// matched event's minutes before the download as read and as stored.
qint64 StretchedMinutes(qint64 minutes, qint64 matchedRead, qint64 matchedStored);
