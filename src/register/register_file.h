#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The register file is only ever appended to: a download adds all its lines
// or none of them.

struct NewestStored {
    bool readable = true;  // false: the file exists but cannot be read
    QString error;         // the platform's description when it cannot be read
    // The date and time of the file's last line (as a wall-clock reading kept in UTC); the zero date (30 December
    // 1899) when there is no file, its last line is empty or carries no date,
    // so that every event counts as newer. A time that cannot be read is midnight.
    QDateTime moment;
};

QDateTime ZeroDate();

// Reads only as much of the end of the file as its last line needs.
NewestStored NewestStoredMoment(const QString &registerFile);

// Appends the lines, each ended by CR LF, in Windows-1250, with one write,
// and flushes. On failure the file is cut back to its old length (a file that
// did not exist is removed again), false is returned and *error holds the
// platform's description.
bool AppendRegisterLines(const QString &registerFile, const QStringList &lines, QString *error);
