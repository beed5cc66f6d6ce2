/*
 * Translates between the file order of a KeyList (position 0 unused, keys from 1) and the sorted
 * lines on screen, where several keys can share one line text. KeyLineIndex groups the positions
 * by line text once, and the delete, copy and marking helpers walk the screen lines against it.
 * Sorting uses the name collator with an exact comparison as tie-break. The remaining functions
 * turn dialog entries into records and back and build the texts and numbers offered while adding
 * or deleting keys.
 */
#include "keys/key_list_ops.h"

#include "storage/name_order.h"
#include "texts/load_text.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <numeric>

KeyLineIndex::KeyLineIndex(const KeyList &keys)
{
    positions_.reserve(keys.size());
    for (int i = 1; i < keys.size(); ++i)
        positions_[KeyLine(keys[i])].append(i);
}

int KeyLineIndex::positionOf(const QString &line) const
{
    const auto it = positions_.constFind(line);
    return it == positions_.constEnd() ? 0 : it->first();
}

QVector<int> KeyLineIndex::positionsOf(const QString &line) const
{
    return positions_.value(line);
}

namespace {

QCollator ListCollator()
{
    return NameCollator();
}

} // namespace

bool ListLineLessThan(const QString &a, const QString &b)
{
    // Built on the first call and reused by every later comparison.
    static const QCollator collator = ListCollator();
    const int c = collator.compare(a, b);
    if (c != 0)
        return c < 0;
    // When the collator calls two lines equal, the exact comparison still orders them, so the
    // result does not depend on the input order.
    return a.compare(b) < 0;
}

void SortListLines(QStringList &lines)
{
    // Sort keys once per line instead of collating on every comparison.
    const QCollator collator = ListCollator();
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(lines.size());
    for (const QString &line : lines)
        sortKeys.push_back(collator.sortKey(line));
    // Sorting indices rather than the strings keeps each sort key tied to its own line.
    std::vector<int> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = sortKeys[a].compare(sortKeys[b]);
        if (c != 0)
            return c < 0;
        return lines[a].compare(lines[b]) < 0;
    });
    QStringList sorted;
    sorted.reserve(lines.size());
    for (int i : order)
        sorted.append(lines[i]);
    lines = std::move(sorted);
}

QStringList SortedKeyLines(const KeyList &keys)
{
    QStringList lines;
    lines.reserve(keys.size());
    for (int i = 1; i < keys.size(); ++i)
        lines.append(KeyLine(keys[i]));
    SortListLines(lines);
    return lines;
}

KeyList KeysKeptAfterDelete(const KeyList &keys, const QVector<ListLine> &lines)
{
    const KeyLineIndex index(keys);
    QHash<QString, int> used; // how many keys of a line were taken so far
    // The empty record at position 0 keeps the result's layout the same as a KeyList's.
    KeyList kept{KeyRecord{}};
    for (const ListLine &line : lines) {
        const QVector<int> positions = index.positionsOf(line.text);
        // The n-th screen line with a text takes the n-th position with it. For two lines "A" and
        // positions {3, 7}, the first line takes 3 and the second takes 7. A line with no
        // positions left is skipped.
        int &next = used[line.text];
        if (next >= positions.size())
            continue;
        const int position = positions[next++];
        if (!line.selected)
            kept.append(keys[position]);
    }
    return kept;
}

QVector<bool> LinesShowingKeys(const QStringList &lines, const QVector<KeyRecord> &keys)
{
    QHash<QString, int> wanted;
    for (const KeyRecord &key : keys)
        ++wanted[KeyLine(key)];
    QVector<bool> shown(lines.size(), false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto left = wanted.find(lines[i]);
        // Each key marks at most one line. With two equal keys and three such lines, the third
        // line stays false.
        if (left != wanted.end() && *left > 0) {
            --*left;
            shown[i] = true;
        }
    }
    return shown;
}

QVector<KeyRecord> KeysOfSelectedLines(const KeyList &keys, const QVector<ListLine> &lines)
{
    const KeyLineIndex index(keys);
    QVector<KeyRecord> selected;
    for (const ListLine &line : lines) {
        if (!line.selected)
            continue;
        for (int position : index.positionsOf(line.text))
            selected.append(keys[position]);
    }
    return selected;
}

KeyRecord KeyFromEntries(const KeyEntries &entries)
{
    KeyRecord key;
    // Only the identifier goes through FixedIdentifier; the other texts are just trimmed.
    key.Identifier = FixedIdentifier(entries.identifier);
    key.Owner = entries.owner.trimmed();
    key.Note = entries.note.trimmed();
    key.VotingRight = entries.votingRight;
    key.OrdinalNumber = entries.ordinalNumber.trimmed();
    key.Floor = entries.floor.trimmed();
    key.ApartmentNumber = entries.apartmentNumber.trimmed();
    return key;
}

KeyEntries EntriesFromKey(const KeyRecord &key)
{
    KeyEntries entries;
    entries.identifier = key.Identifier;
    entries.owner = key.Owner;
    entries.ordinalNumber = key.OrdinalNumber;
    entries.floor = key.Floor;
    entries.apartmentNumber = key.ApartmentNumber;
    entries.note = key.Note;
    entries.votingRight = key.VotingRight;
    return entries;
}

int FindIdentifier(const KeyList &keys, const QString &identifier)
{
    for (int i = 1; i < keys.size(); ++i) {
        if (keys[i].Identifier == identifier)
            return i;
    }
    return 0;
}

QString DuplicateKeyText(const KeyRecord &existing)
{
    QString who = existing.Owner;
    // An owner "A" with ordinal "12" gives text 1173 followed by "A 12" in quotes; with no
    // ordinal, just "A".
    if (!existing.OrdinalNumber.isEmpty())
        who += u' ' + existing.OrdinalNumber;
    return LoadText(1173) + QStringLiteral(" \"") + who + u'"';
}

QString DeleteOneKeyQuestion(const KeyRecord &key)
{
    return LoadText(1182) + u' ' + key.Owner + QStringLiteral(" ?");
}

std::optional<qlonglong> WholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A sign is allowed only as the first character and not alone. So "+" gives none, "-5"
        // gives -5, and "1-2" gives none.
        const bool sign = i == 0 && (c == u'+' || c == u'-') && t.size() > 1;
        if (!sign && !(c >= u'0' && c <= u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    // toLongLong fails on a value out of range, such as twenty digits, which then gives none.
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QString> NextOrdinalNumber(const QString &ordinalNumber)
{
    const std::optional<qlonglong> value = WholeNumber(ordinalNumber);
    // The maximum is excluded so that adding one cannot overflow; a blank or non-numeric text
    // gives none too.
    if (!value || *value == std::numeric_limits<qlonglong>::max())
        return std::nullopt;
    return QString::number(*value + 1);
}
