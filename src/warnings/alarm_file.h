#pragma once

#include "warnings/warning_list.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

class QIODevice;

// The warnings file, as the Windows version of the program writes it: raw
// bytes, numbers little-endian.
//
//   int32 15, "ZOR Alarmy v1.0"
//   int32 n
//   n times: float64 LastSeen, int32 length + identifier, int32 length + note
//
// Texts are Windows-1250; LastSeen counts days since 30 December 1899.
namespace AlarmFile {

inline constexpr char kHeader[] = "ZOR Alarmy v1.0";

QByteArray encode(const WarningList &list);

// What a warnings file holds, read as far as it can be.
struct Contents {
    // False when not even the header and the count can be read: nothing is.
    bool readable = false;
    // The number of warnings the file states; 0 when the file is not readable
    // (a negative count makes it unreadable).
    qint32 count = 0;
    WarningList list; // every complete warning, in the file's order, inactive
    // The file ends, or its lengths run past its end, before count warnings.
    bool cut = false;
    // Notes holding a byte the code page does not define and last-seen times
    // that are no date: the field is left empty (0: never seen), the warning
    // is kept.
    int lostFields = 0;
    // Warnings whose identifier holds such a byte: left out.
    int lostWarnings = 0;

    bool whole() const { return readable && !cut && lostFields == 0 && lostWarnings == 0; }
};

// Reads the header, the count and the warnings the count names (bytes after
// them are not read: the Windows program leaves an older, longer file's tail
// behind). Lengths are checked against what is left of the file before
// anything is allocated.
Contents read(QIODevice &in);

} // namespace AlarmFile

// Day counts since 30 December 1899 (the fraction is the time of day) and
// local date-times.
QDateTime DayCountToDateTime(double days);
double DateTimeToDayCount(const QDateTime &dateTime);
// A day count that stands for a date the Windows program can hold (years 100
// to 9999).
bool IsDayCountInRange(double days);
