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

// Reads a file that must hold exactly expectedCount warnings (bytes after the
// last one are not read). Nothing when the file is damaged: a wrong header or
// count, a text running past the end of the file or holding a byte the code
// page does not define, a LastSeen that is no date. Lengths are checked
// against what is left of the file before anything is allocated. Every
// warning read is inactive.
std::optional<WarningList> read(QIODevice &in, qint32 expectedCount);

}  // namespace AlarmFile

// Day counts since 30 December 1899 (the fraction is the time of day) and
// local date-times.
QDateTime DayCountToDateTime(double days);
double DateTimeToDayCount(const QDateTime &dateTime);
// A day count that stands for a date the Windows program can hold (years 100
// to 9999).
bool IsDayCountInRange(double days);
