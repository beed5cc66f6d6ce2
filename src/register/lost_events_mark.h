#pragma once

#include <QByteArrayView>

// Whether an event (the register's own bytes, "@ " included) is the line a
// download writes when the lock's register was full and events were lost.
// Such a line marks a gap in the register, so it is shown even where other
// system messages are hidden. The line is recognised in the program's own
// language, the one its downloads write.
bool IsLostEventsMark(QByteArrayView event);
