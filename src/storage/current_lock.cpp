#include "storage/current_lock.h"

#include "core/clock.h"
#include "storage/database_paths.h"
#include "storage/exchange_into_place.h"
#include "storage/new_lock_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Saves that meet a file changed again and again give up after these rounds.
constexpr int kSaveRounds = 8;

}  // namespace

void CurrentLock::load()
{
    loadedFrom = ReadFileFingerprint(NazovSuboruZamkov, &loadedBytes);
    LoadedLock loaded = loadedFrom.exists ? LoadLockBytes(loadedBytes) : LoadedLock{QString(), KeyList{KeyRecord{}}};
    popis = loaded.popis;
    keys = std::move(loaded.keys);
    loadedKeys = keys;
}

namespace {

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A fingerprint no file matches: the next check reads the file and merges.
FileFingerprint Unknown()
{
    FileFingerprint fp;
    fp.exists = true;
    fp.size = -1;
    return fp;
}

}  // namespace

bool CurrentLock::save(const Clock &clock, const QString &databaseDir, QString *failure)
{
    if (failure)
        failure->clear();
    if (NazovSuboruZamkov.isEmpty())
        return SaveLockFile(NazovSuboruZamkov, keys, clock.now(), failure, databaseDir);
    KeyMerge tookFromThere;
    // After a replace that met another program's write: that write's bytes,
    // which the next version is made from (its details stay), and whether
    // they are to be put back as they were (the operator cancelled).
    std::optional<QByteArray> basis;
    bool putBack = false;
    auto tookAlso = [&tookFromThere](const KeyMerge &merge) {
        tookFromThere.addedThere += merge.addedThere;
        tookFromThere.changedThere += merge.changedThere;
        tookFromThere.deletedThere += merge.deletedThere;
    };
    // Merges theirs into keys; false when the operator cancelled.
    auto merge = [&](const KeyList &base, const KeyList &theirs) {
        const KeyMerge merged = MergeKeyLists(base, keys, theirs);
        QVector<bool> choices;
        if (!merged.conflicts.isEmpty()) {
            const std::optional<QVector<bool>> chosen =
                questions ? questions->resolveConflicts(merged.conflicts) : std::nullopt;
            if (!chosen)
                return false;
            choices = *chosen;
        }
        keys = MergedKeys(merged, choices);
        tookAlso(merged);
        return true;
    };

    for (int round = 0; round < kSaveRounds; ++round) {
        QByteArray bytes;
        FileFingerprint onDisk;
        if (!FileStillAsRead(loadedFrom, NazovSuboruZamkov, &bytes, &onDisk)) {
            if (!onDisk.exists && !putBack)
                return saveIntoNewLock(clock, databaseDir, failure);
            const LoadedLock theirs = LoadLockBytes(bytes);
            if (!putBack && !merge(loadedKeys, theirs.keys)) {
                // Nothing is written: the lock is what the other program left.
                keys = theirs.keys;
                putBack = true;
            }
            popis = theirs.popis;
            loadedKeys = theirs.keys;
            loadedBytes = bytes;
            loadedFrom = onDisk;
            if (putBack) {
                loadedKeys = keys = theirs.keys;
                return false;
            }
            basis.reset();
            continue;
        }

        // The next version is prepared beside the file and put in its place
        // in one step; the file is checked once more right before.
        if (!databaseDir.isEmpty() && LeadsOutOfDatabase(NazovSuboruZamkov, databaseDir)) {
            if (failure)
                *failure = LoadText(3711);
            return false;
        }
        int error = 0;
        const QString copy = CreatePreparedCopy(NazovSuboruZamkov, basis.value_or(loadedBytes), &error);
        if (copy.isEmpty()) {
            // No copy beside it: the plain write says why it cannot be written.
            Q_UNUSED(error);
            if (!SaveLockFile(NazovSuboruZamkov, keys, clock.now(), failure, databaseDir))
                return false;
            load();
            return true;
        }
        const KeyList written = keys;
        if (!putBack && !SaveLockFile(copy, written, clock.now(), failure, databaseDir)) {
            QFile::remove(copy);
            return false;
        }
        if (!FileStillAsRead(loadedFrom, NazovSuboruZamkov)) {
            QFile::remove(copy);
            continue;
        }
        const ExchangeOutcome placed = ExchangeIntoPlace(copy, NazovSuboruZamkov);
        if (!placed.ok) {
            if (failure)
                *failure = Reason(placed.error);
            return false;
        }
        const bool replacedWhatWasRead =
            !placed.replacedKnown || (placed.replacedExisted ? loadedFrom.exists && placed.replaced.size() == loadedFrom.size &&
                                                                   QCryptographicHash::hash(placed.replaced, QCryptographicHash::Sha256) == loadedFrom.hash
                                                             : !loadedFrom.exists);
        const KeyList before = loadedKeys;
        // Read back, so that the fingerprint is of what this program wrote;
        // another program writing in between shows as a change next time.
        QByteArray back;
        const FileFingerprint backFrom = ReadFileFingerprint(NazovSuboruZamkov, &back);
        const LoadedLock readBack = LoadLockBytes(back);
        loadedKeys = written;
        if (readBack.keys == written) {
            loadedFrom = backFrom;
            loadedBytes = back;
            popis = readBack.popis;
        } else {
            loadedFrom = Unknown();
        }
        if (replacedWhatWasRead) {
            keys = written;
            if (putBack)
                return false;
            if (tookFromThere.tookAnythingFromThere() && questions)
                questions->tellMerged(MergedFromElsewhereText(tookFromThere));
            return true;
        }
        // The replace put this program's version over a write of another
        // program made after the check: its changes are merged in and
        // written again, made from its bytes.
        const LoadedLock theirs = LoadLockBytes(placed.replaced);
        keys = written;
        if (putBack || !merge(before, theirs.keys)) {
            keys = theirs.keys;
            putBack = true;
        }
        basis = placed.replaced;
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
