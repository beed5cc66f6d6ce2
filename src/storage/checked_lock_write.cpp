#include "storage/checked_lock_write.h"

#include "core/log_categories.h"
#include "storage/atomic_file.h"
#include "storage/database_paths.h"
#include "storage/exchange_into_place.h"
#include "storage/lock_details_merge.h"
#include "storage/lock_history.h"
#include "storage/lock_version_merge.h"
#include "storage/stable_read.h"
#include "storage/write_lease.h"
#include "texts/load_text.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

// Writes that meet a file changed again and again give up after these rounds.
constexpr int kWriteRounds = 8;

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What the merges of one write took from the other program.
struct Taken {
    KeyMerge keys;
    QStringList details;

    void add(const LockVersionMerge &merge)
    {
        keys.addedThere += merge.keys.addedThere;
        keys.changedThere += merge.keys.changedThere;
        keys.deletedThere += merge.keys.deletedThere;
        for (const QString &name : merge.details.takenFromThere)
            if (!details.contains(name))
                details.append(name);
    }

    QString line() const
    {
        QStringList parts;
        if (keys.tookAnythingFromThere())
            parts.append(LoadText(4300).arg(keys.addedThere).arg(keys.changedThere).arg(keys.deletedThere));
        if (!details.isEmpty()) {
            QStringList captions;
            for (const QString &name : details)
                captions.append(DetailCaption(name));
            parts.append(LoadText(4313) + u' ' + captions.join(QStringLiteral(", ")));
        }
        return parts.join(u' ');
    }
};

// The version the change makes of bytes: made on a copy beside the lock file
// and read back; nothing when the copy could not be made or written.
std::optional<QByteArray> Applied(const QString &lockFile, const QByteArray &bytes, const LockFileEdit &edit,
                                  QString *failure)
{
    int error = 0;
    const QString copy = CreatePreparedCopy(lockFile, bytes, &error);
    if (copy.isEmpty()) {
        if (failure)
            *failure = Reason(error);
        return std::nullopt;
    }
    std::optional<QByteArray> made;
    if (edit(copy, failure)) {
        QByteArray read;
        if (ReadFileFingerprint(copy, &read).exists)
            made = read;
    }
    RemoveFileRetrying(QFile::encodeName(copy));
    return made;
}

// Merges theirs with the change (mine made from base): the change that
// makes the merged version out of theirs, or nothing when the operator
// cancelled at a conflict or no one could be asked.
std::optional<LockFileEdit> Merged(const QByteArray &base, const QByteArray &mine, const QByteArray &theirs,
                                   LockSaveQuestions *questions, const QString &databaseDir, Taken &taken)
{
    const LockVersionMerge merge = MergeLockVersions(base, mine, theirs);
    QVector<bool> keepMineKeys, keepMineDetails;
    if (!merge.keys.conflicts.isEmpty()) {
        const std::optional<QVector<bool>> chosen =
            questions ? questions->resolveConflicts(merge.keys.conflicts) : std::nullopt;
        if (!chosen)
            return std::nullopt;
        keepMineKeys = *chosen;
    }
    if (!merge.details.conflicts.isEmpty()) {
        const std::optional<QVector<bool>> chosen =
            questions ? questions->resolveDetailConflicts(merge.details.conflicts) : std::nullopt;
        if (!chosen)
            return std::nullopt;
        keepMineDetails = *chosen;
    }
    taken.add(merge);
    return MergedLockEdit(merge, keepMineKeys, keepMineDetails, databaseDir);
}

std::function<void(const QString &)> &beforeReplaceHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// What another program's write displaced from the file is put back: a save
// that then fails must not leave the file without it.
void putBack(const QString &lockFile, const QByteArray &displaced, const QString &databaseDir)
{
    const FileWriteResult back = ReplaceFileAtomically(lockFile, displaced, databaseDir);
    qCInfo(zorStorage()) << "put back what" << lockFile
                         << "held before this save:" << (back.ok ? QStringLiteral("done") : back.reason);
}

} // namespace

void SetLockWriteHookForTests(std::function<void(const QString &lockFile)> hook)
{
    beforeReplaceHook() = std::move(hook);
}

LockWriteOutcome WriteLockChecked(const QString &lockFile, LockFileAsRead &asRead, const LockFileEdit &edit,
                                  LockSaveQuestions *questions, const QString &databaseDir, QString *failure)
{
    if (failure)
        failure->clear();
    auto failed = [failure, &lockFile](const QString &why) {
        if (failure && failure->isEmpty())
            *failure = why;
        qCInfo(zorStorage()) << "not written:" << lockFile << (failure ? *failure : why);
        return LockWriteOutcome::Failed;
    };
    if (!databaseDir.isEmpty() && LeadsOutOfDatabase(lockFile, databaseDir))
        return failed(LoadText(3711));
    // A folder under the lock's name is never swapped away.
    if (struct stat st{}; ::stat(QFile::encodeName(lockFile).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return failed(Reason(EISDIR));

    // Held from the read that decides what to merge until the replace, so
    // that no other copy of this program, here or on another PC, writes in
    // between.
    WriteLease lease(lockFile);
    if (!lease.acquire())
        return failed(lease.heldText());
    const QString takenOver = lease.takenOverText();

    LockFileEdit change = edit;
    Taken taken;
    // The bytes the change is made on: the file as it is now.
    QByteArray basis = asRead.bytes;
    bool basisExists = asRead.from.exists;

    const StableRead now = ReadFileOnce(lockFile);
    if (now.error)
        return failed(Reason(now.error));
    // By content alone: a share's times are coarse and its clients cache them.
    const bool unchanged =
        now.exists == asRead.from.exists &&
        (!now.exists || QCryptographicHash::hash(now.bytes, QCryptographicHash::Sha256) == asRead.from.hash);
    if (!unchanged) {
        if (asRead.from.exists && !now.exists)
            return LockWriteOutcome::Gone;
        // Changed since it was read: what is merged must not be a file caught
        // halfway through another program's save.
        const StableRead theirs = ReadLockFileStable(lockFile);
        if (theirs.error)
            return failed(Reason(theirs.error));
        if (!theirs.settled)
            return failed(LoadText(4342));
        if (asRead.from.exists && !theirs.exists)
            return LockWriteOutcome::Gone;
        const std::optional<QByteArray> mine = Applied(lockFile, asRead.bytes, change, failure);
        if (!mine)
            return failed(Reason(EIO));
        std::optional<LockFileEdit> merged = Merged(asRead.bytes, *mine, theirs.bytes, questions, databaseDir, taken);
        asRead = {WrittenFileFingerprint(lockFile, theirs.bytes), theirs.bytes};
        asRead.from.exists = theirs.exists;
        if (!merged)
            return LockWriteOutcome::Cancelled;
        change = std::move(*merged);
        basis = theirs.bytes;
        basisExists = theirs.exists;
    }

    // What a write of a program that takes no lease (the Windows program)
    // put there after the read above and the swap displaced: merged in, and
    // put back if this save then fails.
    std::optional<QByteArray> displaced;
    // What the file holds as far as this save knows: what it was made from
    // until its own version went in place.
    QByteArray onDisk = basis;
    bool onDiskExists = basisExists;
    for (int round = 0; round < kWriteRounds; ++round) {
        int error = 0;
        const QString copy = CreatePreparedCopy(lockFile, basis, &error);
        if (copy.isEmpty()) {
            if (displaced)
                putBack(lockFile, *displaced, databaseDir);
            return failed(Reason(error));
        }
        if (!change(copy, failure)) {
            RemoveFileRetrying(QFile::encodeName(copy));
            if (displaced)
                putBack(lockFile, *displaced, databaseDir);
            return failed(Reason(EIO));
        }
        QByteArray written;
        ReadFileFingerprint(copy, &written);
        // A last look right before the replace: where the file system cannot
        // swap (a network share), a program that takes no lease and wrote
        // since the read is seen only here.
        const StableRead last = ReadFileOnce(lockFile);
        if (onDiskExists && !last.exists && !last.error) {
            RemoveFileRetrying(QFile::encodeName(copy));
            return LockWriteOutcome::Gone;
        }
        if (!last.error && (last.exists != onDiskExists || last.bytes != onDisk)) {
            RemoveFileRetrying(QFile::encodeName(copy));
            qCInfo(zorStorage()) << lockFile << "changed during this save; merging again";
            const StableRead theirs = ReadLockFileStable(lockFile);
            if (theirs.error || !theirs.settled) {
                if (displaced)
                    putBack(lockFile, *displaced, databaseDir);
                return failed(theirs.error ? Reason(theirs.error) : LoadText(4342));
            }
            if (onDiskExists && !theirs.exists)
                return LockWriteOutcome::Gone;
            std::optional<LockFileEdit> merged = Merged(onDisk, written, theirs.bytes, questions, databaseDir, taken);
            if (!merged) {
                asRead = {WrittenFileFingerprint(lockFile, theirs.bytes), theirs.bytes};
                return LockWriteOutcome::Cancelled;
            }
            change = std::move(*merged);
            onDisk = basis = theirs.bytes;
            onDiskExists = basisExists = theirs.exists;
            continue;
        }
        if (beforeReplaceHook())
            beforeReplaceHook()(lockFile);
        const ExchangeOutcome placed = ExchangeIntoPlace(copy, lockFile, onDiskExists, [&] {
            const StableRead again = ReadFileOnce(lockFile);
            return !again.error && again.exists == onDiskExists && again.bytes == onDisk;
        });
        if (placed.gone)
            return LockWriteOutcome::Gone;
        if (placed.changed)
            continue; // the next round's last look merges what was written
        if (!placed.ok) {
            if (displaced)
                putBack(lockFile, *displaced, databaseDir);
            return failed(Reason(placed.error));
        }
        const bool replacedWhatWasThere =
            !placed.replacedKnown ||
            (placed.replacedExisted ? onDiskExists && placed.replaced == onDisk : !onDiskExists);
        if (replacedWhatWasThere) {
            asRead = {WrittenFileFingerprint(lockFile, written), written};
            // Still under the lease and only once the new version is in
            // place. What this write changed is told apart from the version
            // it was made on: that one may hold another program's changes,
            // which the merge line names.
            AppendLockHistory(lockFile, basisExists ? basis : QByteArray(), written, taken.line());
            QStringList told;
            if (!takenOver.isEmpty())
                told.append(takenOver);
            if (taken.keys.tookAnythingFromThere() || !taken.details.isEmpty())
                told.append(taken.line());
            // Other PCs need not wait while the operator reads this.
            lease.release();
            if (questions && !told.isEmpty())
                questions->tellMerged(told.join(u' '));
            if (!told.isEmpty())
                qCInfo(zorStorage()) << "written" << lockFile << "after merging:" << told.join(u' ');
            return LockWriteOutcome::Written;
        }
        // The swap put this version over a write made after the read: that
        // write is merged in and the result written again, made from it.
        qCInfo(zorStorage()) << lockFile << "was written by another program during this save; merging again";
        displaced = placed.replaced;
        std::optional<LockFileEdit> merged = Merged(onDisk, written, *displaced, questions, databaseDir, taken);
        if (!merged) {
            putBack(lockFile, *displaced, databaseDir);
            asRead = {WrittenFileFingerprint(lockFile, *displaced), *displaced};
            return LockWriteOutcome::Cancelled;
        }
        change = std::move(*merged);
        basis = *displaced;
        basisExists = true;
        onDisk = written;
        onDiskExists = true;
    }
    if (displaced)
        putBack(lockFile, *displaced, databaseDir);
    return failed(LoadText(4301));
}
