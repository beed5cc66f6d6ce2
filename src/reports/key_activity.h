#pragma once

#include "storage/lock_file.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

// When each key of a lock last opened its door, and how often, from the
// lock's register file. A register line names the key only by the owner text
// the download wrote (the holder and ordinal number at that time, or "!slot!"
// for a key without a holder), so each distinct text is matched once against
// the keys as they are now.

enum class KeyMatch {
    None,   // no event matched this key
    ByName, // the register's text is the key's own owner text
    BySlot, // the text names the key's slot ("!7!", or "#7" of a downloaded key), not its holder: renamed since
    Shared, // several keys have this owner text; each is given the events
};

struct KeyActivity {
    int position = 0; // 1..n in the lock file
    // The newest event matched to the key (a wall-clock reading); invalid when none.
    QDateTime lastUse;
    QVector<int> days;               // Julian day of each matched event, ascending
    KeyMatch match = KeyMatch::None; // the least certain way an event was matched
    int sharedWith = 0;              // with Shared: how many keys have the text
};

struct KeyActivityReport {
    bool readable = true;
    QString error;             // the system's reason when the register cannot be read
    QVector<KeyActivity> keys; // one per key, in the order of the lock file
    qint64 events = 0;         // event lines read
    qint64 unmatchedEvents = 0;
    QStringList unmatchedOwners; // the texts of those events, each once
    qint64 undatedEvents = 0;    // matched events whose date does not read
};

// Reads the whole register once. A missing register is a lock never read out:
// every key is unseen.
KeyActivityReport ScanKeyActivity(const QString &registerFile, const KeyList &keys);

// Events of the key on the days from..to, both included.
int UsesInPeriod(const KeyActivity &key, const QDate &from, const QDate &to);
// Never seen, or not on or after `since`.
bool NotSeenSince(const KeyActivity &key, const QDate &since);

// The activity as a table for a spreadsheet (identifier, holder, last use,
// uses in the period, status, match), the keys in the order given.
QByteArray KeyActivityCsv(const KeyList &keys, const KeyActivityReport &report, const QVector<int> &positions,
                          const QDate &from, const QDate &to, const QDate &since, QChar separator);

// How the key's events were matched, as shown.
QString KeyMatchText(const KeyActivity &key);
