#pragma once

#include "storage/field_merge.h"
#include "storage/key_list_merge.h"
#include "storage/lock_file_edit.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

// Three versions of a lock file: as this program read it (base), as its
// change makes it (mine) and as another program left it meanwhile (theirs).
// The keys merge by identifier, the details of the lock entry by entry. The
// times and the file version are stamps of the latest write: where both
// sides set one, this program's write is the later one and its stamp stays,
// without a question.
struct LockVersionMerge {
    KeyMerge keys;
    KeyList theirsKeys{KeyRecord{}};
    FieldMerge details; // conflicts here are the operator's to decide; takenFromThere has no stamps
    NamedValues theirsDetails;
};

LockVersionMerge MergeLockVersions(const QByteArray &base, const QByteArray &mine, const QByteArray &theirs);

// The change that turns theirs into the merged version: conflict i of the
// keys goes to this program's version when keepMineKeys[i], of the details
// when keepMineDetails[i]. Only what differs from theirs is written.
LockFileEdit MergedLockEdit(const LockVersionMerge &merge, const QVector<bool> &keepMineKeys,
                            const QVector<bool> &keepMineDetails, const QString &databaseDir);

// The details of a lock, in the order they are merged.
QStringList LockDetailNames();
