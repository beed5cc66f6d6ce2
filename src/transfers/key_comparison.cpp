/*
 * Compares and merges lists of key identifiers by matching upper-cased identifiers through hash
 * sets. Both functions skip position 0 of a KeyList, so the lock's keys are taken from index 1 up.
 */
#include "transfers/key_comparison.h"

#include <QSet>

KeyComparison CompareKeys(const QStringList &unitKeys, const KeyList &lockKeys)
{
    QSet<QString> inLock;
    for (qsizetype i = 1; i < lockKeys.size(); ++i)
        inLock.insert(lockKeys.at(i).Identifier.toUpper());
    QSet<QString> inUnit;
    KeyComparison result;
    for (const QString &key : unitKeys) {
        const QString id = key.toUpper();
        // A duplicate in the unit's list counts once: only its first appearance reaches inBoth or
        // unitOnly.
        if (inUnit.contains(id))
            continue;
        inUnit.insert(id);
        if (inLock.contains(id))
            ++result.inBoth;
        else
            result.unitOnly << id;
    }
    QSet<QString> listed;
    for (qsizetype i = 1; i < lockKeys.size(); ++i) {
        const QString id = lockKeys.at(i).Identifier.toUpper();
        // Keys the unit holds are left out, and an identifier listed twice in the lock keeps only
        // its first record.
        if (inUnit.contains(id) || listed.contains(id))
            continue;
        listed.insert(id);
        result.lockOnly << lockKeys.at(i);
    }
    return result;
}

int AddUnitKeys(KeyList &keys, const QStringList &identifiers)
{
    QSet<QString> present;
    for (qsizetype i = 1; i < keys.size(); ++i)
        present.insert(keys.at(i).Identifier.toUpper());
    int added = 0;
    for (const QString &key : identifiers) {
        const QString id = key.toUpper();
        if (present.contains(id))
            continue;
        present.insert(id);
        KeyRecord record;
        record.Identifier = id;
        // The owner is the position the key gets. With keys.size() 5 (index 0 plus four keys), the
        // new record becomes "#5" at index 5.
        record.Owner = QLatin1Char('#') + QString::number(keys.size());
        keys << record;
        ++added;
    }
    return added;
}
