#include "storage/key_list_merge.h"

#include <QHash>

namespace {

// "identifier#n": the n-th key with that identifier in its list.
QVector<QString> MatchNames(const KeyList &keys)
{
    QVector<QString> names;
    names.reserve(keys.size());
    QHash<QString, int> seen;
    for (qsizetype i = 1; i < keys.size(); ++i) {
        const QString id = FixedIdentifier(keys[i].Identifier);
        names.append(id + u'#' + QString::number(seen[id]++));
    }
    return names;
}

QHash<QString, qsizetype> Positions(const QVector<QString> &names)
{
    QHash<QString, qsizetype> positions;
    positions.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        positions.insert(names[i], i + 1);
    return positions;
}

std::optional<KeyRecord> At(const KeyList &keys, const QHash<QString, qsizetype> &positions, const QString &name)
{
    const auto it = positions.constFind(name);
    if (it == positions.constEnd())
        return std::nullopt;
    return keys[*it];
}

// Every entry of a key but its identifier, which matched it.
template <typename F> void ForEachEntry(F f)
{
    f(&KeyRecord::Owner);
    f(&KeyRecord::Note);
    f(&KeyRecord::VotingRight);
    f(&KeyRecord::OrdinalNumber);
    f(&KeyRecord::Floor);
    f(&KeyRecord::ApartmentNumber);
}

struct Decision {
    std::optional<KeyRecord> key; // when there is no conflict
    std::optional<KeyConflict> conflict;
    enum class There { Nothing, Added, Changed, Deleted } there = There::Nothing;
};

Decision Decide(const QString &identifier, const std::optional<KeyRecord> &base, const std::optional<KeyRecord> &mine,
                const std::optional<KeyRecord> &theirs)
{
    Decision d;
    if (mine == theirs) {
        d.key = mine;
        return d;
    }
    if (mine == base) {
        d.key = theirs;
        d.there = !base ? Decision::There::Added : !theirs ? Decision::There::Deleted : Decision::There::Changed;
        return d;
    }
    if (theirs == base) {
        d.key = mine;
        return d;
    }
    if (base && mine && theirs) {
        // Changed on both sides: entry by entry. Each version takes the
        // entries only one side changed; they differ where both did.
        KeyRecord withMine = *mine, withTheirs = *mine;
        bool clash = false;
        ForEachEntry([&](auto entry) {
            const auto &b = (*base).*entry, &m = (*mine).*entry, &t = (*theirs).*entry;
            if (t == b || t == m)
                return;
            withTheirs.*entry = t;
            if (m == b)
                withMine.*entry = t;
            else
                clash = true;
        });
        if (!clash) {
            d.key = withMine;
            d.there = Decision::There::Changed;
            return d;
        }
        d.conflict = KeyConflict{identifier, withMine, withTheirs};
        return d;
    }
    d.conflict = KeyConflict{identifier, mine, theirs};
    return d;
}

} // namespace

KeyMerge MergeKeyLists(const KeyList &base, const KeyList &mine, const KeyList &theirs)
{
    const QVector<QString> baseNames = MatchNames(base), mineNames = MatchNames(mine), theirNames = MatchNames(theirs);
    const QHash<QString, qsizetype> inBase = Positions(baseNames), inMine = Positions(mineNames),
                                    inTheirs = Positions(theirNames);
    KeyMerge merge;
    auto decide = [&](const QString &name) {
        const Decision d = Decide(name.left(name.lastIndexOf(u'#')), At(base, inBase, name), At(mine, inMine, name),
                                  At(theirs, inTheirs, name));
        KeyMerge::Slot slot;
        if (d.conflict) {
            slot.conflict = int(merge.conflicts.size());
            merge.conflicts.append(*d.conflict);
        } else {
            slot.key = d.key;
        }
        merge.addedThere += d.there == Decision::There::Added;
        merge.changedThere += d.there == Decision::There::Changed;
        merge.deletedThere += d.there == Decision::There::Deleted;
        return slot;
    };

    // This program's order first; what only the other list holds goes after
    // the key it follows there (or first when it leads that list). A key gone
    // from both lists stays gone.
    QHash<QString, QVector<QString>> after; // "" for the front
    QString anchor;
    for (const QString &name : theirNames) {
        if (inMine.contains(name))
            anchor = name;
        else
            after[anchor].append(name);
    }
    QVector<QString> order;
    order.reserve(mineNames.size() + theirNames.size());
    order += after.value(QString());
    for (const QString &name : mineNames) {
        order.append(name);
        order += after.value(name);
    }
    merge.entries.reserve(order.size());
    for (const QString &name : std::as_const(order)) {
        KeyMerge::Slot slot = decide(name);
        if (slot.key || slot.conflict >= 0)
            merge.entries.append(std::move(slot));
    }
    return merge;
}

KeyList MergedKeys(const KeyMerge &merge, const QVector<bool> &keepMine)
{
    KeyList keys{KeyRecord{}};
    keys.reserve(merge.entries.size() + 1);
    for (const KeyMerge::Slot &slot : merge.entries) {
        if (slot.conflict < 0) {
            keys.append(*slot.key);
            continue;
        }
        const KeyConflict &c = merge.conflicts[slot.conflict];
        const bool mine = slot.conflict < keepMine.size() && keepMine[slot.conflict];
        if (const std::optional<KeyRecord> &chosen = mine ? c.mine : c.theirs)
            keys.append(*chosen);
    }
    return keys;
}
