#pragma once

#include "register/register_image.h"

#include <QVector>
#include <optional>

// How long before the download each record happened, in minutes of the PC's
// clock. The unit's minute counter runs from 0 to its range and starts again;
// a unit reset sets it back a few minutes. Records come newest first, and the
// result is in the same order.
//
// reference: the counter reading at the read-out, when the header gives one;
// without it the newest record is taken to have happened at the read-out.
// A newest reading ahead of the reference (by more than the slack of a
// reset) would put the newest event after the read-out; it is counted almost
// a whole counter range back instead, as if the counter had started again
// once in between.
QVector<qint64> MinutesBeforeDownload(const QVector<RegisterRecord> &newestFirst, std::optional<int> reference,
                                      int clockRange);

// Counter minutes to PC minutes: the unit's counter runs slightly slow, by a
// fixed factor 1.00029733. Rounded to the nearest minute, halves to even.
qint64 CounterToPcMinutes(qint64 counterMinutes);
