/*
 * Tests the clipboard form of keys. FormatClipboardKeys writes a header line and then four CR LF
 * lines per key: identifier, owner, note and voting right. ParseClipboardKeys reads that text back
 * and reports wellFormed along with the keys it collected before any fault. PasteClipboardKeys
 * merges the parsed keys into a KeyList and asks the prompter about each identifier already taken.
 * H and Block build texts by hand, so the parser is checked against the format itself as well as
 * against the formatter. ScriptedPrompter answers are queued before each call, and the prompts it
 * records are checked afterwards.
 */
#include "keys/clipboard_format.h"
#include "keys/key_test_ids.h"
#include "support/scripted_prompter.h"
#include "texts/load_text.h"

#include <gtest/gtest.h>

namespace {

// The exact header line with its CR LF. Formatting an empty list gives only this line.
const QString H = QStringLiteral("Klúče v schránke\r\n");

// One key block in the parser's order. Every line, the last included, ends in CR LF.
QString Block(const QString &id, const QString &owner, const QString &note, const QString &voting)
{
    return id + "\r\n" + owner + "\r\n" + note + "\r\n" + voting + "\r\n";
}

} // namespace

TEST(ClipboardFormat, ThreeKeysGiveThirteenLinesAndReadBackUnchanged)
{
    // Its identifier is cut to three characters. The formatter pads it with blanks to sixteen, and
    // the padding survives a read back.
    KeyRecord shortId = TestKey(3, "Ľubomír Šťastný", "4", "2", "7", "náhradný kľúč", true);
    shortId.Identifier = "ABC";
    // Bea's owner and note keep their surrounding blanks, to show that neither side trims them.
    const QVector<KeyRecord> keys{TestKey(1, "Adam"), TestKey(2, "  Bea  ", "", "", "", " x "), shortId};
    const QString text = FormatClipboardKeys(keys);

    EXPECT_TRUE(text.endsWith("\r\n"));
    const QStringList lines = text.split("\r\n");
    // One header line plus 3 × 4 key lines gives 13. The trailing CR LF makes split return one
    // more, empty, element.
    ASSERT_EQ(lines.size(), 14); // 13 lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "Klúče v schránke");
    EXPECT_EQ(lines[1], TestKeyId(1));
    EXPECT_EQ(lines[4], "False");
    EXPECT_EQ(lines[9], "ABC             ");
    EXPECT_EQ(lines[12], "True");

    const ClipboardKeys parsed = ParseClipboardKeys(text);
    ASSERT_TRUE(parsed.wellFormed);
    ASSERT_EQ(parsed.keys.size(), 3);
    // Owner and note travel as they stand; ordinal number, floor and apartment do not travel.
    EXPECT_EQ(parsed.keys[1].Owner, "  Bea  ");
    EXPECT_EQ(parsed.keys[1].Note, " x ");
    EXPECT_EQ(parsed.keys[2].Identifier, "ABC             ");
    EXPECT_EQ(parsed.keys[2].Owner, "Ľubomír Šťastný");
    EXPECT_EQ(parsed.keys[2].Note, "náhradný kľúč");
    EXPECT_TRUE(parsed.keys[2].VotingRight);
    EXPECT_TRUE(parsed.keys[2].OrdinalNumber.isEmpty());
    EXPECT_TRUE(parsed.keys[2].Floor.isEmpty());
    EXPECT_TRUE(parsed.keys[2].ApartmentNumber.isEmpty());

    // An empty list is the header alone, and that header parses as a well-formed text with no
    // keys.
    EXPECT_EQ(FormatClipboardKeys({}), H);
    const ClipboardKeys empty = ParseClipboardKeys(H);
    EXPECT_TRUE(empty.wellFormed);
    EXPECT_TRUE(empty.keys.isEmpty());
}

TEST(ClipboardFormat, VotingRightIsABooleanOrANumber)
{
    const struct {
        const char *text;
        // An empty optional means the text is refused. Letter case does not matter, any nonzero
        // number counts as true, "0.0" counts as false, and trailing junk such as "1x" is refused.
        std::optional<bool> value;
    } cases[] = {
        {"True", true}, {"false", false}, {"TRUE", true}, {"fAlSe", false}, {"1", true}, {"-2", true},
        {"0", false},   {"0.0", false},   {"yes", {}},    {"", {}},         {"Tru", {}}, {"1x", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseVotingRight(c.text), c.value) << c.text;
}

TEST(ClipboardFormat, MalformedTextsAreRefused)
{
    const QString id = TestKeyId(1);
    const QString good = Block(id, "Adam", "", "True");
    const struct {
        const char *what;
        QString text;
        // The number of keys collected before the fault, which the parser still returns alongside
        // wellFormed false.
        int keysBefore;
    } cases[] = {
        {"an ordinary sentence", "The quick brown fox.\r\n", 0},
        {"empty text", "", 0},
        {"header without line end", "Klúče v schránke", 0},
        {"header in other case", "klúče v schránke\r\n" + good, 0},
        {"header without accents", "Kluce v schranke\r\n" + good, 0},
        {"header with LF only", "Klúče v schránke\n" + good, 0},
        {"truncated key block", H + good + id + "\r\nBea\r\n", 1},
        {"voting right not a Boolean", H + Block(id, "Adam", "", "Maybe"), 0},
        {"last key without final line end", H + good + Block(TestKeyId(2), "Bea", "", "False").chopped(2), 1},
        {"a stray character after the last key", H + good + "x", 1},
    };
    for (const auto &c : cases) {
        const ClipboardKeys parsed = ParseClipboardKeys(c.text);
        EXPECT_FALSE(parsed.wellFormed) << c.what;
        EXPECT_EQ(parsed.keys.size(), c.keysBefore) << c.what;
    }
}

TEST(PasteKeys, IntoTheSameLockAsksForEveryKeyAndChangesNothing)
{
    // TestKeyList puts an empty record at index 0, so keys[3] is Cyril and keys[1] is Adam.
    const KeyList keys = TestKeyList({TestKey(1, "Adam", "1"), TestKey(2, "Bea"), TestKey(3, "Cyril")});
    const QString text = FormatClipboardKeys({keys[3], keys[1]});
    ScriptedPrompter prompter;
    prompter.answer(Prompter::Answer::Yes);
    prompter.answer(Prompter::Answer::Yes);
    // A Yes to each duplicate keeps the key already on the lock and goes on. Adam's ordinal "1"
    // would be lost if the pasted copy replaced him, so equality with keys proves he was kept.
    const std::optional<KeyList> pasted = PasteClipboardKeys(keys, text, prompter);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, keys);
    ASSERT_EQ(prompter.prompts.size(), 2u);
    // The question shows the identifier, then the pasted owner, then the owner already stored,
    // with Yes as the default answer.
    EXPECT_EQ(prompter.prompts[0].text, LoadText(1186) + " " + TestKeyId(3) + "\nCyril\nCyril\n" + LoadText(101));
    EXPECT_EQ(prompter.prompts[0].buttons, Prompter::Buttons::YesNoCancel);
    EXPECT_EQ(prompter.prompts[0].defaultButton, Prompter::Answer::Yes);
}

TEST(PasteKeys, NoToADuplicateAbandonsTheWholePaste)
{
    const KeyList keys = TestKeyList({TestKey(1, "Adam")});
    // A new key first, then one already on the lock, then a key twice in the text itself.
    const QString text =
        FormatClipboardKeys({TestKey(5, "New"), TestKey(1, "Adam"), TestKey(6, "Six"), TestKey(6, "Six again")});
    for (Prompter::Answer answer : {Prompter::Answer::No, Prompter::Answer::Cancel}) {
        ScriptedPrompter prompter;
        prompter.answer(answer);
        // A No or a Cancel to the first duplicate question abandons the whole paste, and no
        // further questions follow.
        EXPECT_FALSE(PasteClipboardKeys(keys, text, prompter));
        EXPECT_EQ(prompter.prompts.size(), 1u);
    }

    ScriptedPrompter prompter;
    prompter.answer(Prompter::Answer::Yes);
    prompter.answer(Prompter::Answer::Yes);
    const std::optional<KeyList> pasted = PasteClipboardKeys(keys, text, prompter);
    ASSERT_TRUE(pasted);
    // The result holds the empty record, Adam, New and the first Six. "Six again" is dropped
    // because the first Six is already taken.
    ASSERT_EQ(pasted->size(), 4);
    EXPECT_EQ((*pasted)[2].Owner, "New");
    EXPECT_EQ((*pasted)[3].Owner, "Six");
    ASSERT_EQ(prompter.prompts.size(), 2u);
    // For a duplicate within the text, the line before the stored owner is the later, pasted one.
    EXPECT_TRUE(prompter.prompts[1].text.endsWith("\nSix again\nSix\n" + LoadText(101)));
}

TEST(PasteKeys, MalformedTextShowsOneMessageAndPastesNothing)
{
    const KeyList keys = TestKeyList({TestKey(1, "Adam")});
    const QString good = FormatClipboardKeys({TestKey(1, "Adam"), TestKey(2, "Bea")});
    // nullopt stands for a paste with no text. chopped(2) drops the final line end, and "X\r\n"
    // leaves a stray line after the last key.
    const std::optional<QString> texts[] = {std::nullopt, QString("Hello"), good.chopped(2), good + "X\r\n"};
    for (const auto &text : texts) {
        ScriptedPrompter prompter;
        // In texts where Adam is read before the fault, his duplicate question comes first, so
        // only the last prompt has to be the refusal.
        prompter.answer(Prompter::Answer::Yes); // for the duplicate Adam, where it is asked
        EXPECT_FALSE(PasteClipboardKeys(keys, text, prompter));
        ASSERT_FALSE(prompter.prompts.empty());
        EXPECT_EQ(prompter.prompts.back().text, LoadText(1187));
        EXPECT_EQ(prompter.prompts.back().buttons, Prompter::Buttons::Ok);
    }
}

TEST(PasteKeys, HundredThousandLines)
{
    // 25,000 keys after the header: the duplicate check must not be quadratic.
    QString text = H;
    for (int i = 0; i < 25000; ++i)
        text += Block(TestKeyId(i + 1000), QString("Owner %1").arg(i), "", i % 2 ? "True" : "False");
    const KeyList keys = TestKeyList({TestKey(1000, "Old")});

    // Spoiled in its very last value: one duplicate question, then the refusal.
    ScriptedPrompter refused;
    refused.answer(Prompter::Answer::Yes);
    // The last key, i = 24999, is odd, so the text ends in "True\r\n", six characters, which
    // "Maybe\r\n" replaces. The duplicate key 1000 is asked about before the parser reaches that
    // fault.
    EXPECT_FALSE(PasteClipboardKeys(keys, text.chopped(6) + "Maybe\r\n", refused));
    ASSERT_EQ(refused.prompts.size(), 2u);
    EXPECT_EQ(refused.prompts[1].text, LoadText(1187));

    ScriptedPrompter prompter;
    prompter.answer(Prompter::Answer::Yes);
    const std::optional<KeyList> pasted = PasteClipboardKeys(keys, text, prompter);
    ASSERT_TRUE(pasted);
    // The empty record, Old, and the 24,999 keys that remain once the duplicate 1000 is skipped.
    EXPECT_EQ(pasted->size(), 1 + 1 + 24999);
    EXPECT_EQ(pasted->back().Owner, "Owner 24999");
    EXPECT_TRUE(pasted->back().VotingRight);
}
