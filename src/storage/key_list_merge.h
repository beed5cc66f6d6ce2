#pragma once

#include "storage/lock_file.h"

#include <QVector>
#include <optional>

// Three-way merge of a lock's keys when another program wrote the lock file
// after this one read it: the keys as read (base), as this program has them
// now (mine) and as the file holds them now (theirs). Keys are matched by
// identifier; keys sharing an identifier match an unchanged one first, then
// by their order, so that an edit of one is never applied to another.
// A key changed on one side only takes that change; a key changed on both
// sides in different entries takes both; only the same entry changed to
// different values, the same identifier added with different data, or a key
// deleted on one side and changed on the other is a conflict.

// A key the two sides changed in ways that do not go together. Each version
// already holds the other side's changes to the entries that do not clash;
// an absent version means the key is deleted on that side.
struct KeyConflict {
    QString identifier;
    std::optional<KeyRecord> mine;
    std::optional<KeyRecord> theirs;
};

struct KeyMerge {
    // The merged list in order; a slot with a conflict index is decided by the
    // choice made for that conflict.
    struct Slot {
        std::optional<KeyRecord> key;
        int conflict = -1;
    };
    QVector<Slot> entries;
    QVector<KeyConflict> conflicts;
    // What came from the other program without a question.
    int addedThere = 0;
    int changedThere = 0;
    int deletedThere = 0;

    bool tookAnythingFromThere() const { return addedThere + changedThere + deletedThere > 0; }
};

KeyMerge MergeKeyLists(const KeyList &base, const KeyList &mine, const KeyList &theirs);

// The merged keys (position 0 empty) with conflict i decided for this
// program's version when keepMine[i] is true, else for the other one.
KeyList MergedKeys(const KeyMerge &merge, const QVector<bool> &keepMine);
