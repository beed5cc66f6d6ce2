/*
 * Tests the list-side key operations: sorted screen lines and the way back to keys through
 * KeyLineIndex, deleting and copying the keys behind selected lines, and building a KeyRecord from
 * form entries. It also covers finding identifiers, the next ordinal number, and the owner picker
 * that groups keys by holder, floor and apartment. ScreenLines pairs each sorted line with a
 * selected flag and is the input to the delete and copy functions. Owners skips index 0, the empty
 * entry each list here starts with. The twin cases check that keys with identical lines map
 * one-to-one onto lines.
 */
#include "keys/key_list_ops.h"
#include "keys/key_test_ids.h"
#include "keys/owner_picker.h"
#include "storage/date_formats.h"
#include "texts/load_text.h"

#include <gtest/gtest.h>

namespace {

QVector<ListLine> ScreenLines(const KeyList &keys, const QStringList &selectedOwners)
{
    QVector<ListLine> lines;
    const KeyLineIndex index(keys);
    for (const QString &line : SortedKeyLines(keys))
        lines.append({line, selectedOwners.contains(keys[index.positionOf(line)].Owner)});
    return lines;
}

QStringList Owners(const KeyList &keys)
{
    QStringList owners;
    for (int i = 1; i < keys.size(); ++i)
        owners.append(keys[i].Owner);
    return owners;
}

} // namespace

TEST(KeyLineIndex, LeadsFromALineToTheFirstKeyWithIt)
{
    const KeyRecord twin = TestKey(7, "Twin");
    const KeyList keys = TestKeyList({TestKey(1, "Adam"), twin, TestKey(2, "Bea"), twin});
    const KeyLineIndex index(keys);
    // The list is empty, Adam, twin, Bea, twin, so Bea is at 3 and the twins are at 2 and 4.
    EXPECT_EQ(index.positionOf(KeyLine(keys[3])), 3);
    EXPECT_EQ(index.positionOf(KeyLine(twin)), 2);
    EXPECT_EQ(index.positionsOf(KeyLine(twin)), (QVector<int>{2, 4}));
    // Whole, case-sensitive lines only.
    EXPECT_EQ(index.positionOf(KeyLine(keys[1]).toUpper()), 0);
    EXPECT_EQ(index.positionOf(KeyLine(keys[1]).left(40)), 0);
}

TEST(KeyListOrder, SortsLinesAlphabeticallyIgnoringCase)
{
    const KeyList keys =
        TestKeyList({TestKey(1, "zeman"), TestKey(2, "Adam"), TestKey(3, "bea"), TestKey(4, "Čierny")});
    const QStringList lines = SortedKeyLines(keys);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Adam"));
    EXPECT_TRUE(lines[1].startsWith("bea"));
    // Where "Čierny" goes depends on the user's locale; the rest does not.
    EXPECT_TRUE(lines.indexOf(SortedKeyLines(TestKeyList({keys[1]})).front()) > 1);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(ListLineLessThan(lines[i - 1], lines[i])) << i;
}

TEST(DeleteKeys, KeepsTheUnselectedKeysInTheOrderOfTheList)
{
    const KeyList keys = TestKeyList({TestKey(1, "Dan"), TestKey(2, "Adam"), TestKey(3, "Cyril"), TestKey(4, "Bea")});
    const KeyList kept = KeysKeptAfterDelete(keys, ScreenLines(keys, {"Cyril"}));
    // The kept keys follow the sorted lines, giving Adam, Bea, Dan rather than the list's Dan,
    // Adam, Bea, and kept[1] is the Adam record.
    EXPECT_EQ(Owners(kept), (QStringList{"Adam", "Bea", "Dan"}));
    EXPECT_EQ(kept[1], keys[2]);

    const KeyList none = KeysKeptAfterDelete(keys, ScreenLines(keys, {"Adam", "Bea", "Cyril", "Dan"}));
    // Only the empty entry at index 0 remains.
    EXPECT_EQ(none.size(), 1);
}

TEST(DeleteKeys, TwoKeysWithTheSameLineAreNeitherDuplicatedNorLost)
{
    // Such twins can come from an import; deleting one line of the two must
    // leave exactly one of them, and deleting another key must keep both.
    const KeyRecord twin = TestKey(5, "Twin", "1");
    const KeyList keys = TestKeyList({twin, TestKey(9, "Other"), twin});
    QVector<ListLine> lines = ScreenLines(keys, {});
    ASSERT_EQ(lines.size(), 3);
    // Sorted, Other comes first and the two twin lines follow.
    EXPECT_EQ(lines[1].text, lines[2].text);

    lines[2].selected = true;
    // Selecting one of the two twin lines removes exactly one twin.
    EXPECT_EQ(Owners(KeysKeptAfterDelete(keys, lines)), (QStringList{"Other", "Twin"}));

    lines[2].selected = false;
    lines[0].selected = true;
    // Selecting Other leaves both twins.
    EXPECT_EQ(Owners(KeysKeptAfterDelete(keys, lines)), (QStringList{"Twin", "Twin"}));
}

TEST(DeleteKeys, GivenKeysMarkOneLineEachAndAKeyChangedMeanwhileNone)
{
    // Key activity hands over keys; one of two twins marks one line only, and
    // a key edited since (another holder) marks nothing.
    const KeyRecord twin = TestKey(5, "Twin", "1");
    const KeyList keys = TestKeyList({twin, TestKey(9, "Other"), twin, TestKey(3, "Cyril")});
    const QStringList lines = SortedKeyLines(keys);
    KeyRecord renamed = keys[2];
    renamed.Owner = "Otto";
    ASSERT_EQ(lines.size(), 4); // Cyril, Other, Twin 1, Twin 1
    EXPECT_EQ(LinesShowingKeys(lines, {twin, renamed, keys[4]}), (QVector<bool>{true, false, true, false}));
    // Three twins mark both twin lines; the third has no line left to mark.
    EXPECT_EQ(LinesShowingKeys(lines, {twin, twin, twin}), (QVector<bool>{false, false, true, true}));
}

TEST(CopyKeys, TakesTheSelectedKeysInScreenOrder)
{
    const KeyList keys = TestKeyList({TestKey(1, "Dan"), TestKey(2, "Adam"), TestKey(3, "Cyril")});
    const QVector<KeyRecord> copied = KeysOfSelectedLines(keys, ScreenLines(keys, {"Dan", "Adam"}));
    ASSERT_EQ(copied.size(), 2);
    // Dan and Adam come out in the order of the sorted lines.
    EXPECT_EQ(copied[0].Owner, "Adam");
    EXPECT_EQ(copied[1].Owner, "Dan");
}

TEST(KeyEntries, BecomeARecordWithTrimmedTextsAndA16CharacterIdentifier)
{
    KeyEntries e;
    e.identifier = "0123";
    e.owner = "  Novak ";
    e.ordinalNumber = " 3 ";
    e.floor = " 2";
    e.apartmentNumber = "15 ";
    e.note = "  spare key  ";
    e.votingRight = true;
    const KeyRecord k = KeyFromEntries(e);
    // A short identifier is padded with spaces to 16 characters.
    EXPECT_EQ(k.Identifier, "0123            ");
    EXPECT_EQ(k.Owner, "Novak");
    EXPECT_EQ(k.OrdinalNumber, "3");
    EXPECT_EQ(k.Floor, "2");
    EXPECT_EQ(k.ApartmentNumber, "15");
    EXPECT_EQ(k.Note, "spare key");
    EXPECT_TRUE(k.VotingRight);

    e.identifier = "0123456789ABCDEFXYZ";
    // A longer identifier keeps only its first 16 characters.
    EXPECT_EQ(KeyFromEntries(e).Identifier, "0123456789ABCDEF");
    // Entries taken from a trimmed record build the same record again.
    EXPECT_EQ(KeyFromEntries(EntriesFromKey(k)), k);
}

TEST(AddKeys, DuplicateMessageNamesTheOwnerAndOrdinalNumber)
{
    const KeyList keys = TestKeyList({TestKey(1, "Novak", "3"), TestKey(2, "Office")});
    // The result is the list position, or 0 when the identifier is absent.
    EXPECT_EQ(FindIdentifier(keys, TestKeyId(2)), 2);
    EXPECT_EQ(FindIdentifier(keys, TestKeyId(3)), 0);
    const KeyList lettered = TestKeyList({TestKey(0xABCDEF, "Letters")});
    EXPECT_EQ(FindIdentifier(lettered, TestKeyId(0xABCDEF)), 1);
    // The match is case-sensitive, so the lower-cased identifier is not found.
    EXPECT_EQ(FindIdentifier(lettered, TestKeyId(0xABCDEF).toLower()), 0);
    // The owner and ordinal are quoted together, and the owner stands alone when the ordinal is
    // empty.
    EXPECT_EQ(DuplicateKeyText(keys[1]), LoadText(1173) + " \"Novak 3\"");
    EXPECT_EQ(DuplicateKeyText(keys[2]), LoadText(1173) + " \"Office\"");
}

TEST(AddKeys, NextOrdinalNumberCountsOnlyWholeNumbers)
{
    const struct {
        const char *ordinal;
        std::optional<QString> next;
    } cases[] = {
        {"1", "2"},
        {" 7 ", "8"},
        {"+3", "4"},
        {"-1", "0"},
        {"007", "8"},
        {"", {}},
        {"x", {}},
        {"1.5", {}},
        {"2a", {}},
        {"-", {}},
        {"99999999999999999999", {}},
        {"9223372036854775807", {}},
    };
    // Only a whole number gives its successor; surrounding spaces, a sign and leading zeros are
    // allowed, so "007" gives "8". Twenty digits and the 64-bit maximum give nothing, since
    // neither has a successor that fits.
    for (const auto &c : cases)
        EXPECT_EQ(NextOrdinalNumber(c.ordinal), c.next) << c.ordinal;
}

TEST(OwnerPicker, OwnersDifferingOnlyInCaseAreOneEntrySpelledAsTheFirst)
{
    const KeyList keys = TestKeyList({
        TestKey(1, "Novak", "1", "2", "5"),
        TestKey(2, "NOVAK", "7", "2", "5"),
        TestKey(3, "Novak", "x", "2", "5"),
        TestKey(4, "Novak", "2", "3", "5"), // another floor: another owner
        TestKey(5, "Office"),
    });
    // Keys 1 to 3 share holder, floor 2 and apartment 5 ignoring case, so they become one entry
    // spelled as the first. Key 4 on floor 3 gets its own entry.
    EXPECT_EQ(OwnerEntries(keys), (QStringList{"Novak - 2 5", "Novak - 3 5", "Office"}));

    // The ordinal number counts only the keys spelled exactly Novak (1 and 2), not NOVAK's 7.
    const std::optional<PickedOwner> picked = PickOwner(keys, "Novak - 2 5");
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->owner, "Novak");
    EXPECT_EQ(picked->floor, "2");
    EXPECT_EQ(picked->apartmentNumber, "5");
    EXPECT_EQ(picked->ordinalNumber, "3");

    const std::optional<PickedOwner> office = PickOwner(keys, "Office");
    ASSERT_TRUE(office);
    // Office has no ordinal number, so numbering starts at 1; an unknown entry gives no owner.
    EXPECT_EQ(office->ordinalNumber, "1");
    EXPECT_FALSE(PickOwner(keys, "Nobody"));
}

TEST(OwnerPicker, EntryShowsFloorAndApartmentOnlyWhenOneIsSet)
{
    // With floor or apartment set, " - " follows the name, then floor and apartment joined by a
    // space, with an empty one left blank.
    EXPECT_EQ(OwnerEntry(TestKey(1, "Novak")), "Novak");
    EXPECT_EQ(OwnerEntry(TestKey(1, "Novak", "1", "2")), "Novak - 2 ");
    EXPECT_EQ(OwnerEntry(TestKey(1, "Novak", "1", "", "5")), "Novak -  5");
    // The comparison form is upper case with floor and apartment after the name, and the accent is
    // kept.
    EXPECT_EQ(OwnerComparisonForm(TestKey(1, "Novák", "1", "2", "b")), "NOVÁK 2 B");
}

// Under a desktop that names no region (LANG unset), names still come in the
// order a reader expects: letters with their accents beside them, case
// ignored, numbers in numeric order.
TEST(KeyListOrder, NamesInReadersOrderWhateverTheRegion)
{
    // The destructor puts DateFormats back on the system locale even if the test ends early, so
    // later tests run under their usual locale.
    struct LocaleGuard {
        LocaleGuard() { DateFormats::setLocale(QLocale::c()); }
        ~LocaleGuard() { DateFormats::setLocale(QLocale::system()); }
    } guard;
    const QStringList owners = {"Tóth", "#10", "Šťastná Žofia", "#2", "adam", "Ďurčo Ľubomír", "#11", "Dano", "Sova"};
    KeyList keys{KeyRecord{}};
    for (int i = 0; i < owners.size(); ++i)
        keys.append(TestKey(i + 1, owners[i]));
    // #2 before #10 and #11 shows numbers compared by value; Ďurčo sorts after Dano, and Šťastná
    // after Sova.
    const QStringList expected = {"#2", "#10", "#11", "adam", "Dano", "Ďurčo Ľubomír", "Sova", "Šťastná Žofia", "Tóth"};

    SortKeysByOwner(keys);
    EXPECT_EQ(Owners(keys), expected);

    QStringList listed;
    // The screen lines, traced back through KeyLineIndex, must give the same order as the sorted
    // list.
    for (const QString &line : SortedKeyLines(keys))
        listed.append(keys[KeyLineIndex(keys).positionOf(line)].Owner);
    EXPECT_EQ(listed, expected);
}
