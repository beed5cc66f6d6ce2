#pragma once

#include "register/register_dates.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// The register file is only ever appended to: a download adds all its lines
// or none of them.

// An event line of the file: the owner text as written and its moment (a
// wall-clock reading).
struct StoredEvent {
    QString owner;
    QDateTime moment;
};

// What the end of a register file says about the events already stored.
struct NewestStored {
    bool readable = true; // false: the file exists but cannot be read
    QString error;        // the platform's description when it cannot be read
    // Whether the file holds a complete line with text; without one every
    // event counts as newer.
    bool hasLine = false;
    // The last complete line with text (at most a few hundred characters of
    // it), for the messages about it.
    QString line;
    // Whether its date and time could be read; when not, `moment` is the
    // zero date and the download must not guess.
    bool momentRead = false;
    // The date and time of that line (as a wall-clock reading kept in UTC);
    // the zero date (30 December 1899) when there is no such line or its
    // date cannot be read. A time that cannot be read makes the whole moment
    // unreadable.
    QDateTime moment;
    // The file ends inside a line: a copy cut short, or an append cut by a
    // power failure. That part is not taken for the newest line.
    bool tornTail = false;
    // How the file writes dates and times, from its newest lines; new lines
    // are written the same way. Not valid when no line reads.
    RegisterDateStyle style;
    // The order of day and month the file's slash dates were read in: its
    // own, the known one, else Unknown (the regional setting's).
    SlashOrder order = SlashOrder::Unknown;
    // The newest lines, newest first, while they are events that read: empty
    // when the newest line is one the program wrote about a download.
    QVector<StoredEvent> recentEvents;
};

QDateTime ZeroDate();

// Reads only the last few kilobytes of the file, whatever its size: the
// newest moment comes from the last complete line with text in them. Blank
// lines at the end are passed over.
//
// `knownOrder` is the file's order of day and month as an earlier download
// decided it; it holds where the file's own dates leave the order open.
NewestStored NewestStoredMoment(const QString &registerFile, SlashOrder knownOrder = SlashOrder::Unknown);

// Appends the lines, each ended by CR LF, in Windows-1250, with one write,
// then forces them to the disk before returning. A file that ends inside a
// line gets its line end first, so the new lines start on a line of their
// own. On failure the file is cut back to its old length (a file that did not
// exist is removed again), false is returned and *error holds the system's
// description.
bool AppendRegisterLines(const QString &registerFile, const QStringList &lines, QString *error);
