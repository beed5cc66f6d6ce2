#pragma once

#include "storage/checked_lock_write.h"
#include "storage/file_fingerprint.h"
#include "storage/key_list_merge.h"
#include "storage/lock_file.h"
#include "storage/lock_save_questions.h"

#include <QString>
#include <optional>

class Clock;

// The lock the main window works on: its path, its name and its keys. Every
// edit changes keys and then calls save(). The keys as last read from or
// written to the file and the fingerprint of that file travel with them, so
// that every save first checks the file and merges what another program wrote.
class CurrentLock {
public:
    QString NazovSuboruZamkov; // full path of the lock file; empty when none is open
    QString popis;             // "Popis" as read
    KeyList keys{KeyRecord{}}; // positions 1..n

    KeyList loadedKeys{KeyRecord{}}; // the keys the file held when last read or written
    LockFileAsRead asRead;           // what that read or write saw, and its bytes
    LockSaveQuestions *questions = nullptr;

    int keyCount() const { return int(keys.size()) - 1; }
    // Replaces name and keys from the file (a missing file gives no name, no keys).
    void load();
    // Writes keys and change time; false when the file could not be written,
    // with the reason in failure. Below a database folder, a lock file reached
    // through a link out of it is not written.
    //
    // When the file changed since it was read, the keys are merged with it
    // first; conflicts and a removed file go to the questions. False with an
    // empty failure when the operator chose to write nothing (keys then hold
    // what the file holds) or dropped the changes to a removed lock. After a
    // save into a new lock, NazovSuboruZamkov names the new file.
    bool save(const Clock &clock, const QString &databaseDir = QString(), QString *failure = nullptr);

    // Any other change of the lock file (its details, a time stamp, keys
    // downloaded or restored) goes through the same check and merge as a
    // save of the keys: edit makes it on the file it is handed. A removed
    // lock is not written again (Gone). Afterwards the name and the keys are
    // those of the file, unless a change of the keys waits to be saved and
    // this one does not replace the keys (changesKeys): that one's save then
    // merges with the file as this write left it.
    LockWriteOutcome write(const LockFileEdit &edit, const QString &databaseDir, QString *failure = nullptr,
                           bool changesKeys = false);

    // When the file changed on disk since it was read and no change of this
    // program waits to be saved, takes what the file holds now. True when the
    // name or the keys changed. One stat when nothing changed.
    bool follow();

private:
    void adopt(const LockFileAsRead &file);
    bool saveIntoNewLock(const Clock &clock, const QString &databaseDir, QString *failure);
};

// The line that tells what a merge took from the other program.
QString MergedFromElsewhereText(const KeyMerge &merge);

// The current lock's path as the settings file keeps it. The settings are in
// Windows-1250, so a path the code page cannot hold (a program folder named
// in another script) is kept relative to the program's folder when it lies
// inside it. appDir ends with "/".
QString StoredLockPath(const QString &lockFile, const QString &appDir);
// The full path back from either form.
QString LockPathFromStored(const QString &stored, const QString &appDir);
