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

// The names of other's keys matched with base's. A key whose identifier is
// unique on both sides matches by it; keys sharing one identifier match an
// unchanged key of base first and then the rest in their order, so that
// deleting the first of two leaves the second matched with itself, never
// with the deleted one. Keys left over are new: numbered past base's.
QVector<QString> MatchNamesAgainst(const KeyList &base, const QVector<QString> &baseNames, const KeyList &other)
{
    QHash<QString, QVector<qsizetype>> inBase, inOther;
    for (qsizetype i = 1; i < base.size(); ++i)
        inBase[FixedIdentifier(base[i].Identifier)].append(i);
    for (qsizetype i = 1; i < other.size(); ++i)
        inOther[FixedIdentifier(other[i].Identifier)].append(i);
    QVector<QString> names(other.size() - 1);
    for (auto it = inOther.constBegin(); it != inOther.constEnd(); ++it) {
        const QVector<qsizetype> &mine = *it;
        const QVector<qsizetype> theirs = inBase.value(it.key());
        QVector<bool> used(theirs.size(), false);
        QVector<qsizetype> match(mine.size(), -1);
        if (mine.size() > 1 || theirs.size() > 1) {
            for (qsizetype m = 0; m < mine.size(); ++m)
                for (qsizetype b = 0; b < theirs.size() && match[m] < 0; ++b)
                    if (!used[b] && base[theirs[b]] == other[mine[m]])
                        match[m] = b, used[b] = true;
        }
        qsizetype next = 0;
        for (qsizetype m = 0; m < mine.size(); ++m) {
            if (match[m] >= 0)
                continue;
            while (next < theirs.size() && used[next])
                ++next;
            if (next < theirs.size())
                match[m] = next, used[next] = true;
        }
        qsizetype added = theirs.size();
        for (qsizetype m = 0; m < mine.size(); ++m)
            names[mine[m] - 1] =
                match[m] >= 0 ? baseNames[theirs[match[m]] - 1] : it.key() + u'#' + QString::number(added++);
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
    const QVector<QString> baseNames = MatchNames(base), mineNames = MatchNamesAgainst(base, baseNames, mine),
                           theirNames = MatchNamesAgainst(base, baseNames, theirs);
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
