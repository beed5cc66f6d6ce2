#pragma once

#include "storage/lock_file.h"

#include <QList>
#include <QStringList>

// How the keys a unit holds differ from the keys of the lock file. Keys are
// matched by identifier regardless of letter case; a key listed twice on
// either side counts once.
struct KeyComparison {
    QStringList unitOnly;      // identifiers the unit holds and the lock lacks, upper case, in the unit's order
    QList<KeyRecord> lockOnly; // keys of the lock the unit lacks, in the lock's order
    int inBoth = 0;            // identifiers held by both

    bool identical() const { return unitOnly.isEmpty() && lockOnly.isEmpty(); }
};

KeyComparison CompareKeys(const QStringList &unitKeys, const KeyList &lockKeys);

// Appends the identifiers to the key list as a download stores them: owner
// "#" and the key's position, nothing else filled in. Identifiers already in
// the list are left out. Returns how many were added.
int AddUnitKeys(KeyList &keys, const QStringList &identifiers);
