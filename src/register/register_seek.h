#pragma once

#include "register/register_dates.h"

#include <QFile>

// Where the first line on or after a moment (MomentOf) starts in a register,
// as a 0-based byte offset; the file's size when every line is earlier.
//
// A register is written in time order, so the line is found by bisection over
// byte offsets: each probe reads the one line that starts at or after the
// middle of the range still in question, and only the last few kilobytes are
// read line by line. Only event lines are judged: lines whose date or time
// does not read, and the two lines each download writes first (stamped with
// the download's time, later than the events that follow them), go with the
// next event line that reads. Lines out of order (a clock set back) cannot make the
// search loop: every probe at least halves the range. The offset found is
// always where the register crosses the moment (the line before it is earlier,
// the line itself is not), so with such lines it is the first crossing or one
// within or right after a stretch that runs backward.
qint64 FirstLineAtOrAfter(QFile &file, qint64 moment, SlashOrder order);
