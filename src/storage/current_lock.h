#pragma once

#include "storage/lock_file.h"

#include <QString>

class Clock;

// The lock the main window works on: its path, its name and its keys. Every
// edit changes keys and then calls save().
class CurrentLock {
public:
    QString NazovSuboruZamkov;  // full path of the lock file; empty when none is open
    QString popis;              // "Popis" as read
    KeyList keys{KeyRecord{}};  // positions 1..n

    int keyCount() const { return int(keys.size()) - 1; }
    // Replaces name and keys from the file (a missing file gives no name, no keys).
    void load();
    // Writes keys and change time; false when the file could not be written,
    // with the reason in failure. Below a database folder, a lock file reached
    // through a link out of it is not written.
    bool save(const Clock &clock, const QString &databaseDir = QString(), QString *failure = nullptr);
};

// The current lock's path as the settings file keeps it. The settings are in
// Windows-1250, so a path the code page cannot hold (a program folder named
// in another script) is kept relative to the program's folder when it lies
// inside it. appDir ends with "/".
QString StoredLockPath(const QString &lockFile, const QString &appDir);
// The full path back from either form.
QString LockPathFromStored(const QString &stored, const QString &appDir);
