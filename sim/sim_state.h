#pragma once

#include "sim/sim_line.h"

#include <QByteArray>
#include <QString>

namespace sim {

// The whole state of the simulated devices as a JSON document: the lock (name,
// voting mode, minute counter, keys, register ring and write index), the
// programmer (name, keys, kind of transfer), the medium and where it is, which
// device is on the line and whether the output is paced.
QByteArray saveState(const SimLine &line);
// Replaces the state; on an error the line is left as it was and the reason is
// put into *error.
bool loadState(SimLine &line, const QByteArray &json, QString *error);

// Adds count openings by keys of the lock spread over the last `days` days
// (each one at least a minute before now, each in its place in time among the
// events already there). The span is
// cut to what the minute counter can tell apart. Returns how many were added
// (0 when the lock has no keys).
int addEvents(LockUnit &lock, int count, double days, quint32 seed);

// The demo: a lock "Demo House 12" with eight keys and a register with events
// of the last days; the lock on the line, a blank medium in hand.
void setUpDemo(SimLine &line);
// The identifiers of the demo keys, in slot order.
QList<QByteArray> demoKeys();

} // namespace sim
