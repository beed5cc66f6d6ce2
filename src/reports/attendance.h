#pragma once

#include "storage/lock_file.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the attendance report is made from.
struct AttendanceRequest {
    QString registerFile; // the lock's register
    QString lockCaption;  // the lock's description as the main window shows it
    KeyList keys;         // positions 1..n, in the order of the report
    QDateTime start;      // only the dates of register lines are compared with these
    QDateTime finish;
    QDateTime now;      // the moment of generation written into the header
    QString outputFile; // "doch.txt"
    // When shifts end: a key's events from this time of a day to before it on
    // the next day form one shift, reported on the day it began. None keeps
    // every calendar day apart.
    std::optional<QTime> shiftsEndBy;
};

struct AttendanceResult {
    enum class Outcome {
        Written,           // the report is complete
        NothingAfterStart, // no key event on or after the start: nothing written
        Cancelled,         // the report holds what was written before the cancel
        Failed             // error tells why; the report is not replaced
    };
    Outcome outcome = Outcome::Failed;
    QString error;
    // Key events of the range whose time does not read: their days show no
    // duration. The text report ends with a line saying how many.
    int unreadable = 0;
};

// Called now and then while the register is read, with how far the reading
// has come (0..1). Returning false cancels the generation.
using AttendanceProgress = std::function<bool(double done)>;

// Writes the report: six header lines, then for every key an empty line, its
// number and name, and one line per day on which it was used (date, first
// time, last time, duration, in print zones of 14 characters). The register
// is read once; the range of lines from the first key event on or after the
// start day up to the first key event after the finish day is handed to the
// keys whose names match (letter case ignored).
AttendanceResult GenerateAttendance(const AttendanceRequest &request, const AttendanceProgress &progress = {});

// One day line of the report: the key (its position in the list), the day
// and the first and last time as the register has them, and the minutes
// between them (no value when a time does not read).
struct AttendanceDay {
    int key = 0;
    QString day;
    QString first;
    QString last;
    std::optional<int> minutes;
};

// The same range and matching as GenerateAttendance, the day lines instead of
// the text: keys in list order, each key's days in the order of the register.
// Writes nothing.
AttendanceResult CollectAttendanceDays(const AttendanceRequest &request, QList<AttendanceDay> *days,
                                       const AttendanceProgress &progress = {});

// The report as a table: key number, owner as the report names the key, day,
// first, last, duration in minutes.
QStringList AttendanceCsvHeader();
QList<QStringList> AttendanceCsvRows(const KeyList &keys, const QList<AttendanceDay> &days);

// Writes the table as CSV to `path` with the separator given, atomically. Written, NothingAfterStart
// (nothing written) or Failed with the reason.
AttendanceResult SaveAttendanceCsv(const AttendanceRequest &request, const QString &path, QChar separator = u',');

// The "Shifts end by" box: empty is no shift end, else a time as the register
// writes them. False when the text is not a time.
bool ReadShiftsEndBy(const QString &text, std::optional<QTime> *endBy);

// The duration field of a day line: last minus first as hours, minutes and
// seconds ("8:32:00", "0:00:00"), empty when a time does not read.
QString AttendanceDuration(const QString &firstTime, const QString &lastTime);
