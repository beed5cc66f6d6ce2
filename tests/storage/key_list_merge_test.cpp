/*
 * Tests the three-way merge of key lists, which compares a common base with this program's version
 * and the other one, and the same kind of merge for named detail fields. MergeKeyLists applies
 * changes made on either side, records each clash as a conflict and counts what it took from the
 * other side. MergedKeys then builds the final list from one choice per conflict, where true keeps
 * this program's version. Lists here begin with an empty record at index 0, which L adds and Show
 * skips.
 */
#include "storage/field_merge.h"
#include "storage/key_list_merge.h"

#include <gtest/gtest.h>

namespace {

KeyRecord K(const char *id, const char *owner, const char *note = "", const char *floor = "")
{
    KeyRecord k;
    k.Identifier = FixedIdentifier(QString::fromLatin1(id));
    k.Owner = QString::fromLatin1(owner);
    k.Note = QString::fromLatin1(note);
    k.Floor = QString::fromLatin1(floor);
    return k;
}

KeyList L(std::initializer_list<KeyRecord> keys)
{
    KeyList list{KeyRecord{}};
    for (const KeyRecord &k : keys)
        list.append(k);
    return list;
}

// "id:owner/note/floor" for each key in order, "|" between keys.
QString Show(const KeyList &keys)
{
    QStringList parts;
    // Starts at 1, past the empty first record; identifiers are trimmed before they are shown.
    for (qsizetype i = 1; i < keys.size(); ++i)
        parts.append(keys[i].Identifier.trimmed() + u':' + keys[i].Owner + u'/' + keys[i].Note + u'/' + keys[i].Floor);
    return parts.join(u'|');
}

// One scenario, its merged result under each way of deciding all conflicts, and the counts it
// expects.
struct Case {
    const char *what;
    KeyList base, mine, theirs;
    const char *merged;    // conflicts decided for this program's version
    const char *theirsWin; // conflicts decided for the other one
    int conflicts;
    int added, changed, deleted; // taken from the other side
};

} // namespace

TEST(KeyListMerge, EachKindOfChangeOnEachSide)
{
    const KeyRecord a = K("A", "Ann"), b = K("B", "Bob"), c = K("C", "Cyril");
    // Only additions, changes and deletions taken from the other side are counted; changes made
    // here count nowhere. An addition there goes after the key it follows there, and when both
    // sides add keys the other side's come first. Clashing edits to one key still merge the fields
    // only one side touched, as A:Anna/gate/3 shows. Records that share an identifier are told
    // apart, so a deletion of the first and a change to the second both apply.
    const Case cases[] = {
        {"nothing changed", L({a, b}), L({a, b}), L({a, b}), "A:Ann//|B:Bob//", "A:Ann//|B:Bob//", 0, 0, 0, 0},
        {"added here", L({a}), L({a, b}), L({a}), "A:Ann//|B:Bob//", "A:Ann//|B:Bob//", 0, 0, 0, 0},
        {"added there after its key", L({a, c}), L({a, c}), L({a, b, c}), "A:Ann//|B:Bob//|C:Cyril//",
         "A:Ann//|B:Bob//|C:Cyril//", 0, 1, 0, 0},
        {"added there first", L({b}), L({b}), L({a, b}), "A:Ann//|B:Bob//", "A:Ann//|B:Bob//", 0, 1, 0, 0},
        {"added on both sides, different keys", L({a}), L({a, b}), L({a, c}), "A:Ann//|C:Cyril//|B:Bob//",
         "A:Ann//|C:Cyril//|B:Bob//", 0, 1, 0, 0},
        {"same key added alike on both sides", L({a}), L({a, b}), L({a, b}), "A:Ann//|B:Bob//", "A:Ann//|B:Bob//", 0, 0,
         0, 0},
        {"same identifier added with other owners", L({a}), L({a, b}), L({a, K("B", "Bea")}), "A:Ann//|B:Bob//",
         "A:Ann//|B:Bea//", 1, 0, 0, 0},
        {"deleted here", L({a, b}), L({a}), L({a, b}), "A:Ann//", "A:Ann//", 0, 0, 0, 0},
        {"deleted there", L({a, b}), L({a, b}), L({a}), "A:Ann//", "A:Ann//", 0, 0, 0, 1},
        {"deleted on both sides", L({a, b}), L({a}), L({a}), "A:Ann//", "A:Ann//", 0, 0, 0, 0},
        {"changed here", L({a, b}), L({a, K("B", "Bob", "new")}), L({a, b}), "A:Ann//|B:Bob/new/", "A:Ann//|B:Bob/new/",
         0, 0, 0, 0},
        {"changed there", L({a, b}), L({a, b}), L({a, K("B", "Bob", "new")}), "A:Ann//|B:Bob/new/",
         "A:Ann//|B:Bob/new/", 0, 0, 1, 0},
        {"other keys changed on each side", L({a, b}), L({K("A", "Anna"), b}), L({a, K("B", "Bobby")}),
         "A:Anna//|B:Bobby//", "A:Anna//|B:Bobby//", 0, 0, 1, 0},
        {"one key, other entries on each side", L({a}), L({K("A", "Ann", "gate")}), L({K("A", "Ann", "", "3")}),
         "A:Ann/gate/3", "A:Ann/gate/3", 0, 0, 1, 0},
        {"one key, same change on both sides", L({a}), L({K("A", "Anna")}), L({K("A", "Anna")}), "A:Anna//", "A:Anna//",
         0, 0, 0, 0},
        {"holder changed differently on both sides", L({a}), L({K("A", "Anna", "gate")}),
         L({K("A", "Annette", "", "3")}), "A:Anna/gate/3", "A:Annette/gate/3", 1, 0, 0, 0},
        {"deleted here, changed there", L({a, b}), L({a}), L({a, K("B", "Bobby")}), "A:Ann//", "A:Ann//|B:Bobby//", 1,
         0, 0, 0},
        {"changed here, deleted there", L({a, b}), L({a, K("B", "Bobby")}), L({a}), "A:Ann//|B:Bobby//", "A:Ann//", 1,
         0, 0, 0},
        {"two keys with one identifier keep both", L({a, a}), L({a, a, b}), L({a, a}), "A:Ann//|A:Ann//|B:Bob//",
         "A:Ann//|A:Ann//|B:Bob//", 0, 0, 0, 0},
        {"first of two with one identifier deleted there, second changed here", L({a, K("A", "Alf")}),
         L({a, K("A", "Alfred")}), L({K("A", "Alf")}), "A:Alfred//", "A:Alfred//", 0, 0, 0, 1},
        {"second of two with one identifier changed there, first deleted here", L({a, K("A", "Alf")}),
         L({K("A", "Alf")}), L({a, K("A", "Alf", "gate")}), "A:Alf/gate/", "A:Alf/gate/", 0, 0, 1, 0},
        {"reordered here, added there", L({a, b}), L({b, a}), L({a, b, c}), "B:Bob//|C:Cyril//|A:Ann//",
         "B:Bob//|C:Cyril//|A:Ann//", 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KeyMerge merge = MergeKeyLists(c.base, c.mine, c.theirs);
        EXPECT_EQ(merge.conflicts.size(), c.conflicts);
        // All true keeps this program's side of every conflict; all false takes the other side's.
        EXPECT_EQ(Show(MergedKeys(merge, QVector<bool>(merge.conflicts.size(), true))), QString::fromLatin1(c.merged));
        EXPECT_EQ(Show(MergedKeys(merge, QVector<bool>(merge.conflicts.size(), false))),
                  QString::fromLatin1(c.theirsWin));
        EXPECT_EQ(merge.addedThere, c.added);
        EXPECT_EQ(merge.changedThere, c.changed);
        EXPECT_EQ(merge.deletedThere, c.deleted);
    }
}

TEST(KeyListMerge, ConflictsCarryBothVersionsAndAreDecidedOneByOne)
{
    const KeyList base = L({K("A", "Ann"), K("B", "Bob")});
    const KeyList mine = L({K("A", "Anna"), K("B", "Bob", "lost")});
    const KeyList theirs = L({K("A", "Annette")});
    const KeyMerge merge = MergeKeyLists(base, mine, theirs);
    ASSERT_EQ(merge.conflicts.size(), 2);
    EXPECT_EQ(merge.conflicts[0].identifier.trimmed(), u"A");
    EXPECT_EQ(merge.conflicts[0].mine->Owner, u"Anna");
    EXPECT_EQ(merge.conflicts[0].theirs->Owner, u"Annette");
    EXPECT_EQ(merge.conflicts[1].mine->Note, u"lost");
    // The other side deleted B, so its version is empty.
    EXPECT_FALSE(merge.conflicts[1].theirs.has_value());
    // One choice per conflict, in order: A takes the other owner, and B keeps this side's record
    // with its note.
    EXPECT_EQ(Show(MergedKeys(merge, {false, true})), u"A:Annette//|B:Bob/lost/");
    // Taking the other side for B keeps its deletion.
    EXPECT_EQ(Show(MergedKeys(merge, {true, false})), u"A:Anna//");
}

TEST(FieldMerge, DetailsMergeEntryByEntry)
{
    const NamedValues base{{"KontaktnaOsoba", "Novak"}, {"UmiestnenieZOR", "Gate"}, {"VerziaZOR", "3"}};
    const NamedValues mine{{"KontaktnaOsoba", "Horvath"}, {"UmiestnenieZOR", "Gate"}, {"VerziaZOR", "4"}};
    const NamedValues theirs{{"KontaktnaOsoba", "Novak"}, {"UmiestnenieZOR", "Back gate"}, {"VerziaZOR", "5"}};
    // Entries are matched by name, and each one is decided on its own.
    const FieldMerge merge = MergeFields(base, mine, theirs);
    ASSERT_EQ(merge.values.size(), 3);
    EXPECT_EQ(merge.values[0].value, u"Horvath");   // changed here only
    EXPECT_EQ(merge.values[1].value, u"Back gate"); // changed there only
    // Only entries taken from the other side are listed, not those changed here.
    EXPECT_EQ(merge.takenFromThere, QStringList{"UmiestnenieZOR"});
    // Both sides changed VerziaZOR to different values, which makes the one conflict.
    ASSERT_EQ(merge.conflicts.size(), 1);
    EXPECT_EQ(merge.conflicts[0].name, u"VerziaZOR");
    EXPECT_EQ(merge.conflicts[0].mine, u"4");
    EXPECT_EQ(merge.conflicts[0].theirs, u"5");
}
