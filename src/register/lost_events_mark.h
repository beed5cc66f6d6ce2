#pragma once

#include <QByteArrayView>

// Whether an event (the register's own bytes, "@ " included) is the line a
// download writes when the lock's register was full and events were lost.
// Such a line marks a gap in the register, so it is shown even where other
// system messages are hidden. A register may have been downloaded by either
// language's build, so the line is recognised in both languages.
bool IsLostEventsMark(QByteArrayView event);
