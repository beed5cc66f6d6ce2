#include "storage/checked_lock_write.h"

#include "storage/database_paths.h"
#include "storage/exchange_into_place.h"
#include "storage/lock_details_merge.h"
#include "storage/lock_version_merge.h"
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

// A fingerprint no file matches: the next check reads the file and merges.
FileFingerprint Unknown()
{
    FileFingerprint fp;
    fp.exists = true;
    fp.size = -1;
    return fp;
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
    QFile::remove(copy);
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

} // namespace

LockWriteOutcome WriteLockChecked(const QString &lockFile, LockFileAsRead &asRead, const LockFileEdit &edit,
                                  LockSaveQuestions *questions, const QString &databaseDir, QString *failure)
{
    if (failure)
        failure->clear();
    auto failed = [failure](const QString &why) {
        if (failure && failure->isEmpty())
            *failure = why;
        return LockWriteOutcome::Failed;
    };
    LockFileEdit change = edit;
    // After a swap that met another program's write: that write's bytes,
    // which the next version is made from.
    std::optional<QByteArray> basis;
    // The operator cancelled after this program's version had already
    // replaced the other one's: the other one is put back as it was.
    bool putBack = false;
    Taken taken;

    for (int round = 0; round < kWriteRounds; ++round) {
        QByteArray onDiskBytes;
        FileFingerprint onDisk;
        if (!FileStillAsRead(asRead.from, lockFile, &onDiskBytes, &onDisk)) {
            if (!onDisk.exists && !putBack)
                return LockWriteOutcome::Gone;
            if (!putBack) {
                const std::optional<QByteArray> mine = Applied(lockFile, basis.value_or(asRead.bytes), change, failure);
                if (!mine)
                    return failed(Reason(EIO));
                std::optional<LockFileEdit> merged =
                    Merged(asRead.bytes, *mine, onDiskBytes, questions, databaseDir, taken);
                if (merged)
                    change = std::move(*merged);
                else
                    putBack = true;
            }
            asRead = {onDisk, onDiskBytes};
            basis.reset();
            if (putBack)
                return LockWriteOutcome::Cancelled; // the lock is what the other program left
            continue;
        }

        if (!databaseDir.isEmpty() && LeadsOutOfDatabase(lockFile, databaseDir))
            return failed(LoadText(3711));
        // A folder under the lock's name is never swapped away.
        if (struct stat st{}; ::stat(QFile::encodeName(lockFile).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return failed(Reason(EISDIR));
        int error = 0;
        const QString copy = CreatePreparedCopy(lockFile, basis.value_or(asRead.bytes), &error);
        if (copy.isEmpty()) {
            // No copy beside it: the plain write says why it cannot be written.
            if (putBack || !change(lockFile, failure))
                return failed(Reason(error));
            asRead.from = ReadFileFingerprint(lockFile, &asRead.bytes);
            return LockWriteOutcome::Written;
        }
        if (!putBack && !change(copy, failure)) {
            QFile::remove(copy);
            return failed(Reason(EIO));
        }
        QByteArray written;
        ReadFileFingerprint(copy, &written);
        if (!FileStillAsRead(asRead.from, lockFile)) {
            QFile::remove(copy);
            continue;
        }
        const ExchangeOutcome placed = ExchangeIntoPlace(copy, lockFile);
        if (!placed.ok)
            return failed(Reason(placed.error));
        const bool replacedWhatWasRead =
            !placed.replacedKnown ||
            (placed.replacedExisted
                 ? asRead.from.exists && placed.replaced.size() == asRead.from.size &&
                       QCryptographicHash::hash(placed.replaced, QCryptographicHash::Sha256) == asRead.from.hash
                 : !asRead.from.exists);
        const QByteArray base = asRead.bytes;
        // Read back, so that the fingerprint is of what this program wrote;
        // another program writing in between shows as a change next time.
        QByteArray back;
        const FileFingerprint backFrom = ReadFileFingerprint(lockFile, &back);
        asRead = back == written ? LockFileAsRead{backFrom, back} : LockFileAsRead{Unknown(), written};
        if (replacedWhatWasRead) {
            if (putBack)
                return LockWriteOutcome::Cancelled;
            if (questions && (taken.keys.tookAnythingFromThere() || !taken.details.isEmpty()))
                questions->tellMerged(taken.line());
            return LockWriteOutcome::Written;
        }
        // The swap put this program's version over a write of another
        // program made after the check: its changes are merged in and
        // written again, made from its bytes.
        if (!putBack) {
            std::optional<LockFileEdit> merged = Merged(base, written, placed.replaced, questions, databaseDir, taken);
            if (merged)
                change = std::move(*merged);
            else
                putBack = true;
        }
        basis = placed.replaced;
    }
    return failed(LoadText(4301));
}
