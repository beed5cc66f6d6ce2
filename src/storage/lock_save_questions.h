#pragma once

#include "storage/field_merge.h"
#include "storage/key_list_merge.h"

#include <QString>
#include <QVector>
#include <optional>

// What a write of a lock file asks the operator when another program (often
// on another PC sharing the database folder) wrote or removed the file after
// this one read it. Without one, a conflict cancels the write and a removed
// lock is not written again.
class LockSaveQuestions {
public:
    virtual ~LockSaveQuestions() = default;
    // One choice per conflict, true for this program's version; nothing when
    // the operator cancels, and then nothing is written.
    virtual std::optional<QVector<bool>> resolveConflicts(const QVector<KeyConflict> &conflicts) = 0;
    // The same for details of the lock (contact, location, ...) changed on
    // both sides. Nothing asked here cancels.
    virtual std::optional<QVector<bool>> resolveDetailConflicts(const QVector<FieldConflict> &conflicts)
    {
        Q_UNUSED(conflicts);
        return std::nullopt;
    }
    // The one line that tells what came from the other program.
    virtual void tellMerged(const QString &line) = 0;
    // The lock file is gone (deleted or renamed elsewhere): the full path of a
    // new lock file to save the keys into, or nothing to drop the changes.
    virtual std::optional<QString> newLockForGone(const QString &goneFile) = 0;
};
