/*
 * Builds the owner choices offered while keys are added, from the keys already on the lock, and
 * fills in the owner data for a chosen entry. OwnerEntries collapses owners by
 * OwnerComparisonForm. PickOwner matches the exact displayed entry and asks HighestOrdinalNumber
 * for the next ordinal number.
 */
#include "keys/owner_picker.h"

#include "keys/key_list_ops.h"

#include <QSet>
#include <limits>

QString OwnerEntry(const KeyRecord &key)
{
    if (key.Floor.isEmpty() && key.ApartmentNumber.isEmpty())
        return key.Owner;
    // Owner "A", floor "3" and apartment "12" give "A - 3 12". An empty floor with apartment "12"
    // gives "A -  12".
    return key.Owner + QStringLiteral(" - ") + key.Floor + u' ' + key.ApartmentNumber;
}

QString OwnerComparisonForm(const KeyRecord &key)
{
    return (key.Owner + u' ' + key.Floor + u' ' + key.ApartmentNumber).toUpper();
}

QStringList OwnerEntries(const KeyList &keys)
{
    QStringList entries;
    QSet<QString> seen;
    for (int i = 1; i < keys.size(); ++i) {
        const QString form = OwnerComparisonForm(keys[i]);
        if (seen.contains(form))
            continue;
        seen.insert(form);
        entries.append(OwnerEntry(keys[i]));
    }
    return entries;
}

qlonglong HighestOrdinalNumber(const KeyList &keys, const QString &owner)
{
    qlonglong highest = 0;
    for (int i = 1; i < keys.size(); ++i) {
        if (keys[i].Owner != owner)
            continue;
        if (const std::optional<qlonglong> n = WholeNumber(keys[i].OrdinalNumber); n && *n > highest)
            highest = *n;
    }
    return highest;
}

std::optional<PickedOwner> PickOwner(const KeyList &keys, const QString &entry)
{
    for (int i = 1; i < keys.size(); ++i) {
        const KeyRecord &key = keys[i];
        if (OwnerEntry(key) != entry)
            continue;
        PickedOwner picked;
        picked.owner = key.Owner;
        picked.floor = key.Floor;
        picked.apartmentNumber = key.ApartmentNumber;
        const qlonglong highest = HighestOrdinalNumber(keys, key.Owner);
        // A highest number of 7 gives "8", and an owner with no numbered key gives "1". At the
        // qlonglong maximum the number stays as it is, because adding one would overflow.
        picked.ordinalNumber =
            QString::number(highest == std::numeric_limits<qlonglong>::max() ? highest : highest + 1);
        return picked;
    }
    return std::nullopt;
}
