#include "storage/current_lock.h"

#include "core/clock.h"
#include "storage/new_lock_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QFileInfo>

namespace {

// Saves that meet a file changed again and again give up after these rounds.
constexpr int kSaveRounds = 8;

}  // namespace

void CurrentLock::load()
{
    QByteArray bytes;
    loadedFrom = ReadFileFingerprint(NazovSuboruZamkov, &bytes);
    LoadedLock loaded = loadedFrom.exists ? LoadLockBytes(bytes) : LoadedLock{QString(), KeyList{KeyRecord{}}};
    popis = loaded.popis;
    keys = std::move(loaded.keys);
    loadedKeys = keys;
}

bool CurrentLock::save(const Clock &clock, const QString &databaseDir, QString *failure)
{
    if (failure)
        failure->clear();
    KeyMerge tookFromThere;
    for (int round = 0; round < kSaveRounds; ++round) {
        QByteArray bytes;
        FileFingerprint onDisk;
        if (NazovSuboruZamkov.isEmpty() || FileStillAsRead(loadedFrom, NazovSuboruZamkov, &bytes, &onDisk)) {
            // Still what was read: written over, then read back, so that the
            // fingerprint is of what this program wrote.
            const KeyList written = keys;
            if (!SaveLockFile(NazovSuboruZamkov, written, clock.now(), failure, databaseDir))
                return false;
            load();
            if (keys != written) {
                // Another program wrote in between: what this program wrote is
                // the base of the next merge, and the next check sees a change.
                loadedKeys = written;
                loadedFrom = FileFingerprint{true, -1, 0, 0, 0, 0, {}};
                keys = written;
            }
            if (tookFromThere.tookAnythingFromThere() && questions)
                questions->tellMerged(MergedFromElsewhereText(tookFromThere));
            return true;
        }
        if (!onDisk.exists)
            return saveIntoNewLock(clock, databaseDir, failure);
        const LoadedLock theirs = LoadLockBytes(bytes);
        const KeyMerge merge = MergeKeyLists(loadedKeys, keys, theirs.keys);
        QVector<bool> choices;
        if (!merge.conflicts.isEmpty()) {
            const std::optional<QVector<bool>> chosen =
                questions ? questions->resolveConflicts(merge.conflicts) : std::nullopt;
            if (!chosen) {
                // Nothing is written: the lock is what the other program left.
                popis = theirs.popis;
                keys = theirs.keys;
                loadedKeys = theirs.keys;
                loadedFrom = onDisk;
                return false;
            }
            choices = *chosen;
        }
        keys = MergedKeys(merge, choices);
        popis = theirs.popis;
        loadedKeys = theirs.keys;
        loadedFrom = onDisk;
        tookFromThere.addedThere += merge.addedThere;
        tookFromThere.changedThere += merge.changedThere;
        tookFromThere.deletedThere += merge.deletedThere;
        // Round again: the file is checked once more right before the write.
    }
    if (failure)
        *failure = LoadText(4301);
    load();
    return false;
}

bool CurrentLock::saveIntoNewLock(const Clock &clock, const QString &databaseDir, QString *failure)
{
    const std::optional<QString> target = questions ? questions->newLockForGone(NazovSuboruZamkov) : std::nullopt;
    if (!target) {
        // Dropped: the lock is gone here as it is on disk.
        popis.clear();
        keys = KeyList{KeyRecord{}};
        loadedKeys = keys;
        loadedFrom = FileFingerprint{};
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
        return false;  // a change of this program waits; its save merges
    FileFingerprint now;
    if (FileStillAsRead(loadedFrom, NazovSuboruZamkov, nullptr, &now)) {
        loadedFrom = now;  // a read that found the same bytes is the newer proof
        return false;
    }
    const QString oldPopis = popis;
    const KeyList oldKeys = keys;
    load();
    return popis != oldPopis || keys != oldKeys;
}

QString MergedFromElsewhereText(const KeyMerge &merge)
{
    return LoadText(4300)
        .arg(merge.addedThere)
        .arg(merge.changedThere)
        .arg(merge.deletedThere);
}

QString StoredLockPath(const QString &lockFile, const QString &appDir)
{
    if (Windows1250::charactersOutside(lockFile).isEmpty() || appDir.isEmpty() || !lockFile.startsWith(appDir))
        return lockFile;
    return lockFile.mid(appDir.size());
}

QString LockPathFromStored(const QString &stored, const QString &appDir)
{
    if (stored.isEmpty() || stored.startsWith(u'/'))
        return stored;
    return appDir + stored;
}
