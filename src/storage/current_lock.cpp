#include "storage/current_lock.h"

#include "core/clock.h"
#include "storage/new_lock_file.h"
#include "storage/stable_read.h"
#include "storage/windows1250.h"
#include "storage/windows_path.h"
#include "texts/load_text.h"

#include <QFileInfo>

void CurrentLock::load()
{
    asRead.from = ReadFileFingerprint(NazovSuboruZamkov, &asRead.bytes);
    LoadedLock loaded = asRead.from.exists ? LoadLockBytes(asRead.bytes) : LoadedLock{QString(), KeyList{KeyRecord{}}};
    popis = loaded.popis;
    keys = std::move(loaded.keys);
    loadedKeys = keys;
}

void CurrentLock::adopt(const LockFileAsRead &file)
{
    asRead = file;
    LoadedLock loaded = LoadLockBytes(asRead.bytes);
    popis = loaded.popis;
    keys = std::move(loaded.keys);
    loadedKeys = keys;
}

bool CurrentLock::save(const Clock &clock, const QString &databaseDir, QString *failure)
{
    if (failure)
        failure->clear();
    if (NazovSuboruZamkov.isEmpty())
        return SaveLockFile(NazovSuboruZamkov, keys, clock.now(), failure, databaseDir);
    const LockFileEdit edit = [mine = keys, now = clock.now(), databaseDir](const QString &file, QString *why) {
        return SaveLockFile(file, mine, now, why, databaseDir);
    };
    switch (write(edit, databaseDir, failure, true)) {
    case LockWriteOutcome::Written:
        return true;
    case LockWriteOutcome::Gone:
        return saveIntoNewLock(clock, databaseDir, failure);
    case LockWriteOutcome::Cancelled:
    case LockWriteOutcome::Failed:
        break;
    }
    return false;
}

LockWriteOutcome CurrentLock::write(const LockFileEdit &edit, const QString &databaseDir, QString *failure,
                                    bool changesKeys)
{
    const bool changeWaits = keys != loadedKeys;
    LockFileAsRead file = asRead;
    const LockWriteOutcome outcome = WriteLockChecked(NazovSuboruZamkov, file, edit, questions, databaseDir, failure);
    // A failed write keeps what was read: the next save merges from there
    // and the keys keep the change that was not written.
    const bool keepsChange = changeWaits && !changesKeys;
    if ((outcome == LockWriteOutcome::Written || outcome == LockWriteOutcome::Cancelled) && !keepsChange)
        adopt(file);
    return outcome;
}

bool CurrentLock::saveIntoNewLock(const Clock &clock, const QString &databaseDir, QString *failure)
{
    const std::optional<QString> target = questions ? questions->newLockForGone(NazovSuboruZamkov) : std::nullopt;
    if (!target) {
        // Dropped: the lock is gone here as it is on disk.
        popis.clear();
        keys = KeyList{KeyRecord{}};
        loadedKeys = keys;
        asRead = LockFileAsRead{};
        return false;
    }
    const QString name = QFileInfo(*target).completeBaseName();
    const KeyList kept = keys;
    if (!WriteNewLockFile(*target, name, clock.now().date(), databaseDir, failure))
        return false;
    NazovSuboruZamkov = *target;
    load();
    keys = kept;
    return save(clock, databaseDir, failure);
}

bool CurrentLock::follow()
{
    if (keys != loadedKeys)
        return false; // a change of this program waits; its save merges
    FileFingerprint now;
    QByteArray bytes;
    if (FileStillAsRead(asRead.from, NazovSuboruZamkov, &bytes, &now)) {
        asRead.from = now; // a read that found the same bytes is the newer proof
        return false;
    }
    // Caught in the middle of another program's save: the next check takes it.
    if (now.exists && !LockFileLooksWhole(bytes))
        return false;
    const QString oldPopis = popis;
    const KeyList oldKeys = keys;
    adopt({now, bytes});
    return popis != oldPopis || keys != oldKeys;
}

QString MergedFromElsewhereText(const KeyMerge &merge)
{
    return LoadText(4300).arg(merge.addedThere).arg(merge.changedThere).arg(merge.deletedThere);
}

QString StoredLockPath(const QString &lockFile, const QString &appDir)
{
    if (Windows1250::charactersOutside(lockFile).isEmpty() || appDir.isEmpty() || !lockFile.startsWith(appDir))
        return lockFile;
    return lockFile.mid(appDir.size());
}

QString LockPathFromStored(const QString &stored, const QString &appDir)
{
    // A lock named by the Windows program's settings is no lock here.
    if (IsWindowsPath(stored))
        return QString();
    if (stored.isEmpty() || stored.startsWith(u'/'))
        return stored;
    return appDir + stored;
}
