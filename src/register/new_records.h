#pragma once

#include "register/download_mark.h"
#include "register/register_image.h"

#include <QDateTime>
#include <QVector>
#include <optional>

// How a download knows which records are new.
enum class MarkVerdict {
    NoMark,      // no mark of an earlier download (or one that does not read)
    FileChanged, // the register file no longer ends as the last download left it
    UnitChanged, // the ring does not continue the marked one: a reset or another unit
    CounterBack, // the unit's minute counter went back since the mark
    Continued,   // the records written since the mark are the new ones
    Overrun,     // more records were written since the mark than the ring holds
};

struct NewRecords {
    MarkVerdict verdict = MarkVerdict::NoMark;
    // With Continued and Overrun: the new records are the first `count` of
    // the newest-first list. Otherwise the times have to decide.
    qsizetype count = 0;
    bool byIdentity() const { return verdict == MarkVerdict::Continued || verdict == MarkVerdict::Overrun; }
};

// Decides by the unit's write index and record bytes. `pcMinutes` are the
// records' minutes before the download (newest first), `downloadUtc` the
// read-out's moment; they tell an overrun ring (all its records later than
// the mark) from a unit whose records have nothing to do with the mark.
NewRecords NewRecordsSinceMark(const std::optional<DownloadMark> &mark, bool fileEndsAsMarked,
                               const RegisterImage &image, bool voting, const QVector<qint64> &pcMinutes,
                               const QDateTime &downloadUtc);

// For the log: what the verdict means.
const char *MarkVerdictText(MarkVerdict verdict);
