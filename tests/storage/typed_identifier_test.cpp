/*
 * Tests for typing key identifiers and for writing CSV exports. Two helpers build a valid
 * identifier, with its check byte computed by Crc8Update, and its byte-reversed form. Table-driven
 * tests then check which reading is offered for a typed identifier, what AcceptTypedIdentifier
 * returns when the prompter answers Yes or No, and how FitTypedIdentifier trims the text and moves
 * the cursor. A last test checks that a CSV document with commas, quotes, line breaks and padding
 * parses back to the same rows and is written to disk byte for byte.
 */
#include "storage/csv_file.h"
#include "storage/key_identifier.h"
#include "storage/typed_identifier.h"
#include "support/csv_read.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <gtest/gtest.h>

namespace {

// An identifier in the program's order: seven bytes, then their check byte.
QString MakeIdentifier(const QByteArray &sevenBytes)
{
    // The check byte starts at 0 and takes each of the seven bytes in order; it is appended as the
    // eighth byte, giving 16 upper-case hex digits.
    std::uint8_t crc = 0;
    for (char b : sevenBytes)
        Crc8Update(crc, std::uint8_t(b));
    return QString::fromLatin1((sevenBytes + char(crc)).toHex().toUpper());
}

QString ReverseBytes(const QString &id)
{
    QString out;
    // Walks the digit pairs from index 14 back to index 0, so the byte order is reversed while the
    // two digits inside each byte keep their order.
    for (int i = 14; i >= 0; i -= 2)
        out += id.mid(i, 2);
    return out;
}

} // namespace

TEST(TypedIdentifier, EngravedReadingTable)
{
    const QString valid = MakeIdentifier(QByteArray::fromHex("01A2B3C4D5E6F7"));
    const QString engraved = ReverseBytes(valid);
    // The reversed form must fail the check on its own, or the row expecting an offer would prove
    // nothing.
    ASSERT_FALSE(CheckKeyIdentifier(engraved, false, nullptr));
    // Bytes that read the same both ways round: valid in either order.
    const QString palindrome = MakeIdentifier(QByteArray::fromHex("00000000000000"));

    struct Row {
        const char *name;
        QString typed;
        std::optional<QString> offered;
        std::optional<QString> accepted; // with "Yes" to the offer
    };
    // Each row gives the reading EngravedIdentifierReading should offer and what
    // AcceptTypedIdentifier should return when the offer is answered Yes; nullopt means no offer,
    // or nothing accepted.
    const Row rows[] = {
        {"valid as typed", valid, std::nullopt, valid},
        {"engraved order offered reversed", engraved, valid, valid},
        {"engraved with separators, lower case", engraved.toLower().insert(2, " ").insert(5, "-").insert(8, ":"),
         std::nullopt, valid},
        {"valid both ways: no offer", palindrome, std::nullopt, palindrome},
        {"invalid both ways", QStringLiteral("0123456789ABCDEF"), std::nullopt, std::nullopt},
        {"too short", QStringLiteral("01A2"), std::nullopt, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(EngravedIdentifierReading(r.typed), r.offered);
        // Each row gets a new prompter, so no answer or recorded prompt carries over from the row
        // before.
        ScriptedPrompter prompter;
        prompter.answer(Prompter::Answer::Yes);
        EXPECT_EQ(AcceptTypedIdentifier(r.typed, &prompter), r.accepted);
    }
}

TEST(TypedIdentifier, OfferNamesTheReversedFormAndNoKeepsAsking)
{
    const QString valid = MakeIdentifier(QByteArray::fromHex("01112233445566"));
    ScriptedPrompter prompter;
    // With No, nothing is accepted and exactly one prompt is recorded, so the question is not
    // asked again; that prompt names the valid reversed form.
    prompter.answer(Prompter::Answer::No);
    EXPECT_EQ(AcceptTypedIdentifier(ReverseBytes(valid), &prompter), std::nullopt);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_TRUE(prompter.prompts[0].text.contains(valid));
    EXPECT_EQ(prompter.prompts[0].buttons, Prompter::Buttons::YesNoCancel);

    // A plain mistake still gets the usual reason.
    ScriptedPrompter plain;
    plain.answer(Prompter::Answer::Ok);
    EXPECT_EQ(AcceptTypedIdentifier(QStringLiteral("0123456789ABCDEF"), &plain), std::nullopt);
    ASSERT_EQ(plain.prompts.size(), 1u);
    EXPECT_EQ(plain.prompts[0].text, LoadText(3525));
}

// What an identifier box keeps: blanks before it go, the text ends with the
// 16th digit, separators between digit groups stay and do not count.
TEST(TypedIdentifier, BoxKeepsOneIdentifierTrimmedBeforeTheLimit)
{
    const QString id = "0123456789ABCDEF";
    // Cursor positions are before and after fitting. For three blanks, id and three blanks with
    // the cursor at 22, removing the three leading blanks gives 19, and cutting after the 16th
    // digit brings it to 16.
    const struct {
        QString typed, kept;
        int cursor, keptCursor;
    } cases[] = {
        {"   " + id + "   ", id, 22, 16},
        {"\t" + id + "\n", id, 1, 0},
        {id + "FF", id, 18, 16},
        {"01-23-45-67-89-AB-CD-EF ", "01-23-45-67-89-AB-CD-EF", 24, 23},
        {"01:23:45:67:89:AB:CD:EF", "01:23:45:67:89:AB:CD:EF", 5, 5},
        {" 01 23", "01 23", 6, 5},
        {"01 ", "01 ", 3, 3}, // still typing: the blank before the next group stays
        {"", "", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        int cursor = c.cursor;
        EXPECT_EQ(FitTypedIdentifier(c.typed, &cursor), c.kept);
        EXPECT_EQ(cursor, c.keptCursor);
        // Comparing normalized forms cut to 16 digits shows that fitting drops only blanks,
        // separators and digits past the 16th.
        EXPECT_EQ(NormalizeTypedIdentifier(c.kept), NormalizeTypedIdentifier(c.typed).left(16))
            << "nothing of the identifier is lost";
    }
}

TEST(CsvFile, TrickyFieldsReadBack)
{
    const QStringList header = {QStringLiteral("Date"), QStringLiteral("Owner")};
    const QList<QStringList> rows = {
        {QStringLiteral("3.2.2026"), QStringLiteral("Novák, Ján")},
        {QStringLiteral("3.2.2026"), QStringLiteral("\"Šéf\" 2")},
        {QStringLiteral("4.2.2026"), QStringLiteral("two\r\nlines")},
        {QStringLiteral("4.2.2026"), QStringLiteral(" padded ")},
        {QString(), QStringLiteral("Ďurčo")},
    };
    const QByteArray doc = CsvDocument(header, rows);
    // The document begins with the three-byte UTF-8 byte order mark, so the parser is given the
    // text after it.
    ASSERT_TRUE(doc.startsWith("\xEF\xBB\xBF"));
    // A field that holds quotes is wrapped in quotes, and each quote inside it is doubled.
    EXPECT_TRUE(doc.contains("\"\"\"\xC5\xA0\xC3\xA9\x66\"\" 2\""));
    const QList<QStringList> back = ParseCsv(QString::fromUtf8(doc.mid(3)));
    // The header comes back as one extra row before the data rows.
    ASSERT_EQ(back.size(), rows.size() + 1);
    EXPECT_EQ(back[0], header);
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(back[i + 1], rows[i]);

    TempDir dir;
    QString failure;
    EXPECT_TRUE(WriteCsvFile(dir.file(QStringLiteral("out.csv")), doc, &failure));
    EXPECT_EQ(dir.read(QStringLiteral("out.csv")), doc);
    // Writing into a folder that does not exist returns false and fills in the failure text.
    EXPECT_FALSE(WriteCsvFile(dir.file(QStringLiteral("missing/out.csv")), doc, &failure));
    EXPECT_FALSE(failure.isEmpty());
}
