#pragma once

#include "storage/file_fingerprint.h"
#include "storage/key_list_merge.h"
#include "storage/lock_file.h"

#include <QString>
#include <optional>

class Clock;

// What a save asks the operator when another program (often on another PC
// sharing the database folder) wrote or removed the lock file after this one
// read it. Without one, a conflict cancels the save and a removed lock is not
// written again.
class LockSaveQuestions {
public:
    virtual ~LockSaveQuestions() = default;
    // One choice per conflict, true for this program's version; nothing when
    // the operator cancels, and then nothing is written.
    virtual std::optional<QVector<bool>> resolveConflicts(const QVector<KeyConflict> &conflicts) = 0;
    // The one line that tells what came from the other program.
    virtual void tellMerged(const QString &line) = 0;
    // The lock file is gone (deleted or renamed elsewhere): the full path of a
    // new lock file to save the keys into, or nothing to drop the changes.
    virtual std::optional<QString> newLockForGone(const QString &goneFile) = 0;
};

// The lock the main window works on: its path, its name and its keys. Every
// edit changes keys and then calls save(). The keys as last read from or
// written to the file and the fingerprint of that file travel with them, so
// that every save first checks the file and merges what another program wrote.
class CurrentLock {
public:
    QString NazovSuboruZamkov;  // full path of the lock file; empty when none is open
    QString popis;              // "Popis" as read
    KeyList keys{KeyRecord{}};  // positions 1..n

    KeyList loadedKeys{KeyRecord{}};  // the keys the file held when last read or written
    FileFingerprint loadedFrom;       // what that read or write saw
    QByteArray loadedBytes;           // and its bytes, which the next version is made from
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

    // When the file changed on disk since it was read and no change of this
    // program waits to be saved, takes what the file holds now. True when the
    // name or the keys changed. One stat when nothing changed.
    bool follow();

private:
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
