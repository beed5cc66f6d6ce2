#pragma once

#include "storage/lock_file.h"

#include <QString>
#include <QStringList>
#include <optional>

// Taking the owner data of a key already on the lock while new keys are added.

// "Owner - Floor Apartment" when floor or apartment is set, otherwise the owner alone.
QString OwnerEntry(const KeyRecord &key);
// Owners that differ only in case, with the same floor and apartment, are one owner.
QString OwnerComparisonForm(const KeyRecord &key);

// One entry per distinct owner, spelled as in its first key, in KeyList order
// (the picker's list sorts them).
QStringList OwnerEntries(const KeyList &keys);

// The highest whole-number ordinal number among the keys whose owner is
// spelled exactly so; 0 when there is none.
qlonglong HighestOrdinalNumber(const KeyList &keys, const QString &owner);

// What the picker puts into the key-properties dialog.
struct PickedOwner {
    QString owner;
    QString floor;
    QString apartmentNumber;
    QString ordinalNumber; // the highest for that owner plus one
};
// The owner data of the first key whose entry equals `entry`; none when no key has it.
std::optional<PickedOwner> PickOwner(const KeyList &keys, const QString &entry);
