/*
 * Tests reading key tables from CSV bytes, merging them into a key list, and the CSV export that
 * feeds back into the import. Each test builds file bytes by hand and runs them through the local
 * Preview helper, which reads the table, detects a header, maps the columns and previews the rows
 * against existing keys. ApplyKeyImport then turns the preview into a list, and the tests check
 * counts, per-row statuses and reasons, and the resulting records. Key lists here start with one
 * empty KeyRecord at index 0, so real keys begin at index 1. The last test pushes ten thousand
 * rows through a CurrentLock load and save, and compares the result with a direct SaveLockFile of
 * the expected keys.
 */
#include "keys/key_csv_export.h"
#include "keys/key_csv_import.h"
#include "keys/key_test_ids.h"
#include "storage/csv_file.h"
#include "storage/current_lock.h"
#include "storage/key_identifier.h"
#include "storage/windows1250.h"
#include "support/fake_clock.h"
#include "texts/load_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The identifier of TestKeyId(n) with its CRC spoiled.
QString BadCrc(int serial)
{
    QString id = TestKeyId(serial);
    // Only the last of the 16 characters changes, so the identifier stays well formed and the row
    // fails on its check value alone. A '0' becomes '1' and anything else becomes '0', so the
    // character always differs.
    id[15] = id[15] == u'0' ? u'1' : u'0';
    return id;
}

// The identifier as engraved on the key: bytes in the other order.
QString Engraved(int serial)
{
    const QString id = TestKeyId(serial);
    QString out;
    // Walks the eight two-character pairs from the last to the first. For example,
    // 0011223344556677 becomes 7766554433221100.
    for (int i = 14; i >= 0; i -= 2)
        out += id.mid(i, 2);
    return out;
}

// Treats the first row as a header only when LooksLikeHeader accepts it. Columns are then mapped
// from the header's words, or else in the default order of kKeyColumnCount columns. When read is
// given, the parsed table is copied out so a test can check the detected encoding and separator.
KeyImportPreview Preview(const QByteArray &bytes, const KeyList &keys, CsvTable *read = nullptr)
{
    const CsvTable table = ReadCsvTable(bytes);
    if (read)
        *read = table;
    const bool header = !table.rows.isEmpty() && LooksLikeHeader(table.rows.front());
    return PreviewKeyImport(table, header,
                            header ? GuessKeyColumns(table.rows.front()) : DefaultKeyColumns(kKeyColumnCount), keys);
}

struct Counts {
    // Expected preview counts, in the order new, update, unchanged, error.
    int fresh, update, unchanged, error;
};

} // namespace

TEST(KeyCsvImport, EncodingsSeparatorsAndQuotedFieldsOfATableOfFiles)
{
    const QString a = TestKeyId(1), b = TestKeyId(2), c = TestKeyId(3);
    struct Case {
        const char *name;
        QByteArray bytes;
        CsvEncoding encoding;
        QChar separator;
        Counts counts;
        QString secondOwner; // holder of the second row, as imported
        QString secondNote;
    };
    // Every case imports into an empty list, so rows are either new or errors, and the holder and
    // note checked belong to the second imported key, keys[2]. In the bad-CRC case, only C and the
    // engraved E are new, while the bad CRC, the short row and the row with no holder are the
    // three errors. In the duplicate case, only A and C are new. The quoted line break comes back
    // as a single space in the note.
    const Case cases[] = {
        {"UTF-8 with BOM, semicolons",
         "\xEF\xBB\xBFMeno;Identifikátor;Byt\r\nNovák;" + a.toUtf8() + ";12\r\nŠťastná;" + b.toUtf8() + ";13\r\n",
         CsvEncoding::Utf8WithBom,
         u';',
         {2, 0, 0, 0},
         QString::fromUtf8("Šťastná"),
         ""},
        {"UTF-8 without BOM, commas, LF only",
         "Holder,Identifier,Note\nNovák," + a.toUtf8() + ",\nŠťastná," + b.toUtf8() + ",door\n",
         CsvEncoding::Utf8,
         u',',
         {2, 0, 0, 0},
         QString::fromUtf8("Šťastná"),
         "door"},
        {"Windows-1250, tabs",
         Windows1250::encode(QString::fromUtf8("Majiteľ\tKľúč\tPoznámka\r\nNovák\t") + a + "\t\r\n" +
                             QString::fromUtf8("Šťastná\t") + b + "\tdvere\r\n"),
         CsvEncoding::Windows1250,
         u'\t',
         {2, 0, 0, 0},
         QString::fromUtf8("Šťastná"),
         "dvere"},
        {"quoted separators, quotes and a line break",
         "Owner;Identifier;Note\r\n\"Novák; Jr.\";" + a.toUtf8() + ";\"say \"\"hi\"\"\"\r\n\"Ann\";" + b.toUtf8() +
             ";\"first\r\nsecond\"\r\n",
         CsvEncoding::Utf8,
         u';',
         {2, 0, 0, 0},
         "Ann",
         "first second"},
        {"bad CRC, too few fields, no holder, engraved order",
         "Owner;Identifier;Floor\r\nA;" + BadCrc(1).toUtf8() + ";1\r\nB;" + b.toUtf8() + "\r\nC;" + c.toUtf8() +
             ";3\r\n;" + TestKeyId(4).toUtf8() + ";4\r\nE;" + Engraved(5).toUtf8() + ";5\r\n",
         CsvEncoding::Utf8,
         u';',
         {2, 0, 0, 3},
         "",
         ""},
        {"duplicate inside the file, typed with dashes",
         "Owner,Identifier\r\nA," + a.toUtf8() + "\r\nB," + a.left(2).toUtf8() + "-" + a.mid(2).toLower().toUtf8() +
             "\r\n,,\r\nC," + b.toUtf8() + "\r\n",
         CsvEncoding::Utf8,
         u',',
         {2, 0, 0, 1},
         "",
         ""},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        CsvTable table;
        // The list holds only the empty entry at index 0, so nothing can count as an update or as
        // unchanged.
        const KeyImportPreview preview = Preview(t.bytes, KeyList{KeyRecord{}}, &table);
        EXPECT_EQ(table.encoding, t.encoding);
        EXPECT_EQ(table.separator, t.separator);
        EXPECT_TRUE(preview.problem.isEmpty()) << preview.problem.toStdString();
        EXPECT_EQ(preview.newCount, t.counts.fresh);
        EXPECT_EQ(preview.updateCount, t.counts.update);
        EXPECT_EQ(preview.unchangedCount, t.counts.unchanged);
        EXPECT_EQ(preview.errorCount, t.counts.error);
        // With no existing keys, the flag for taking updates makes no difference, and only new
        // rows are appended.
        const KeyList keys = ApplyKeyImport(KeyList{KeyRecord{}}, preview, true);
        ASSERT_EQ(keys.size(), 1 + t.counts.fresh);
        if (!t.secondOwner.isEmpty()) {
            EXPECT_EQ(keys[2].Owner, t.secondOwner);
            EXPECT_EQ(keys[2].Note, t.secondNote);
        }
        // Identifiers given in engraved order or with dashes must still be stored in a form that
        // passes CheckKeyIdentifier.
        for (int i = 1; i < keys.size(); ++i)
            EXPECT_TRUE(CheckKeyIdentifier(keys[i].Identifier, false, nullptr)) << i;
    }
}

TEST(KeyCsvImport, RowsWithErrorsSayWhyAndAreLeftOut)
{
    // The rows are: A with a bad CRC, B with too few fields, C with an unknown voting word, D with
    // C's identifier and "ano", E in engraved order, and a Cyrillic holder.
    const QByteArray bytes = "Owner;Identifier;Floor;Voting right\r\n"
                             "A;" +
                             BadCrc(1).toUtf8() + ";1;no\r\nB;" + TestKeyId(2).toUtf8() + "\r\nC;" +
                             TestKeyId(3).toUtf8() + ";3;maybe\r\nD;" + TestKeyId(3).toUtf8() + ";3;ano\r\nE;" +
                             Engraved(5).toUtf8() + ";5;yes\r\n" + QString::fromUtf8("Ж;").toUtf8() +
                             TestKeyId(6).toUtf8() + ";6;\r\n";
    const KeyImportPreview preview = Preview(bytes, KeyList{KeyRecord{}});
    ASSERT_EQ(preview.rows.size(), 6);
    auto reason = [&](int i) { return preview.rows[i].reason; };
    // rows[0] is the file's first record after the header, and its record field holds 2.
    EXPECT_EQ(reason(0), LoadText(3525));
    EXPECT_EQ(preview.rows[0].record, 2);
    // B has two fields where the header has four, and both numbers go into the reason.
    EXPECT_EQ(reason(1), LoadText(4854).arg(2).arg(4));
    // "maybe" is not a voting word the import accepts, while "ano" in the next row reads as true.
    EXPECT_EQ(reason(2), LoadText(4860).arg("maybe"));
    // The row that failed did not take the identifier: the next one with it is new.
    EXPECT_EQ(preview.rows[3].status, KeyImportRow::Status::New);
    EXPECT_TRUE(preview.rows[3].key.VotingRight);
    // E is new and stored in normal order, yet it still carries a reason, so a reason alone does
    // not make a row an error.
    EXPECT_EQ(preview.rows[4].status, KeyImportRow::Status::New);
    EXPECT_EQ(preview.rows[4].key.Identifier, TestKeyId(5));
    EXPECT_EQ(reason(4), LoadText(4861));
    // The reason names the offending holder text itself.
    EXPECT_EQ(reason(5), LoadText(4859).arg(LoadText(4821), QString::fromUtf8("Ж")));
    // The four errors are A, B, C and the Cyrillic row; D and E are new.
    EXPECT_EQ(preview.errorCount, 4);
}

TEST(KeyCsvImport, ExistingKeysAreUpdatesOfTheMappedFieldsOrSkipped)
{
    // The fields after the holder are ordinal, floor, apartment, note and voting right.
    KeyRecord old = TestKey(1, "Old", "1", "2", "20", "keep me", true);
    const KeyList keys = TestKeyList({old, TestKey(2, "Same")});
    const QByteArray bytes = "Identifier,Holder,Floor\r\n" + TestKeyId(1).toUtf8() + ",New,3\r\n" +
                             TestKeyId(2).toUtf8() + ",Same,\r\n" + TestKeyId(3).toUtf8() + ",Third,1\r\n";
    const KeyImportPreview preview = Preview(bytes, keys);
    // Key 1 gets a new holder and floor, key 2's row has the same holder and an empty floor and
    // counts as unchanged, and key 3 is new.
    EXPECT_EQ(preview.updateCount, 1);
    EXPECT_EQ(preview.unchangedCount, 1);
    EXPECT_EQ(preview.newCount, 1);

    const KeyList updated = ApplyKeyImport(keys, preview, true);
    ASSERT_EQ(updated.size(), 4);
    KeyRecord expected = old;
    expected.Owner = "New";
    expected.Floor = "3";
    EXPECT_EQ(updated[1], expected); // note, apartment, voting kept: the file has no such columns
    EXPECT_EQ(updated[3].Owner, "Third");

    // Passing false keeps existing keys as they were but still adds the new key, so there are
    // still four entries.
    const KeyList skipped = ApplyKeyImport(keys, preview, false);
    EXPECT_EQ(skipped[1], old);
    EXPECT_EQ(skipped.size(), 4);
}

TEST(KeyCsvImport, FilesThatGiveNothingSaySo)
{
    // Empty bytes, and a file holding only a BOM, an empty line and a row of empty fields, give
    // the same problem.
    EXPECT_EQ(Preview("", KeyList{KeyRecord{}}).problem, LoadText(4864));
    EXPECT_EQ(Preview("\xEF\xBB\xBF\r\n;;\r\n", KeyList{KeyRecord{}}).problem, LoadText(4864));
    // The header maps no column to the identifier, which gives a different problem; applying such
    // a preview leaves the list unchanged.
    const CsvTable table = ReadCsvTable("Owner;Floor\r\nA;1\r\n");
    const KeyImportPreview preview = PreviewKeyImport(table, true, GuessKeyColumns(table.rows.front()), {KeyRecord{}});
    EXPECT_EQ(preview.problem, LoadText(4863));
    EXPECT_EQ(ApplyKeyImport({KeyRecord{}}, preview, true).size(), 1);
}

TEST(KeyCsvImport, HeadingsInEitherLanguageAndTheExportsOwn)
{
    // Phone matches no field and maps to None, while each of the other English headings maps to
    // its own field.
    EXPECT_EQ(
        GuessKeyColumns({"Key owner", "Key ID", "Ordinal number of the key", "Apartment number", "Floor", "Remark",
                         "Has voting right", "Phone"}),
        (KeyColumnMapping{KeyColumn::Owner, KeyColumn::Identifier, KeyColumn::OrdinalNumber, KeyColumn::ApartmentNumber,
                          KeyColumn::Floor, KeyColumn::Note, KeyColumn::VotingRight, KeyColumn::None}));
    // Headings match whatever their case. "Meno" alone maps to the owner in the first import case,
    // but here it maps to None because the first heading already took the owner.
    EXPECT_EQ(GuessKeyColumns({QString::fromUtf8("Priezvisko a MENO"), QString::fromUtf8("Číslo bytu"),
                               QString::fromUtf8("KĽÚČ"), QString::fromUtf8("Poradové č."), "Meno"}),
              (KeyColumnMapping{KeyColumn::Owner, KeyColumn::ApartmentNumber, KeyColumn::Identifier,
                                KeyColumn::OrdinalNumber, KeyColumn::None}));
    // The export's own headings must map back to the default column order and be recognised as a
    // header.
    QStringList exported;
    for (int c = 0; c < kKeyColumnCount; ++c)
        exported << KeyColumnName(KeyColumn(c));
    EXPECT_EQ(GuessKeyColumns(exported), DefaultKeyColumns(kKeyColumnCount));
    EXPECT_TRUE(LooksLikeHeader(exported));
    EXPECT_FALSE(LooksLikeHeader({"Novak", TestKeyId(1)}));
}

TEST(KeyCsvExport, ARoundTripChangesNothingAndFormulasStayText)
{
    // Cells begin with =, -, +, @ or an apostrophe so the export has to guard some of them. Key
    // 4's '=A1 and ''@x must still come back whole, so the import cannot simply drop every leading
    // apostrophe.
    const KeyList keys =
        TestKeyList({TestKey(1, "=cmd|' /C calc'!A0", "1", "-2", "+3", "@sum; \"x\"", true),
                     TestKey(2, QString::fromUtf8("Šťastná, Eva"), "", "", "", "'quoted", false),
                     TestKey(4, "'=A1", "", "", "", "''@x"), TestKey(3, "Lead", "007", "", "", "two\tfields", false)});
    for (const QChar separator : {QChar(u';'), QChar(u',')}) {
        // The owner "Šťastná, Eva" needs quoting only with the comma separator.
        const QByteArray document = KeyCsvDocument(keys, separator);
        EXPECT_TRUE(document.startsWith("\xEF\xBB\xBF"));
        // No cell runs as a formula; "-2" stays a number.
        const CsvTable table = ReadCsvTable(document);
        for (const QStringList &row : table.rows) {
            for (const QString &field : row)
                EXPECT_FALSE(CsvNeedsFormulaGuard(field.toLatin1())) << field.toStdString();
        }
        // Row 1 is the first key; its apartment "-2" must not be altered.
        EXPECT_EQ(table.rows[1][3], "-2");
        const KeyImportPreview preview = Preview(document, keys);
        // Re-importing into the same list finds all four keys unchanged.
        EXPECT_EQ(preview.unchangedCount, 4);
        EXPECT_EQ(preview.newCount + preview.updateCount + preview.errorCount, 0);
        const KeyImportPreview intoEmpty = Preview(document, KeyList{KeyRecord{}});
        const KeyList imported = ApplyKeyImport(KeyList{KeyRecord{}}, intoEmpty, true);
        // Equality also shows that "007" stays text and that the keys come back in the 1, 2, 4, 3
        // order of the list.
        EXPECT_EQ(imported, keys);
    }
}

TEST(KeyCsvImport, TenThousandRowsIntoTheLockFileByteForByte)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("House.ZM");
    const FakeClock clock;
    // Gives the lock file one key for load to read.
    ASSERT_TRUE(SaveLockFile(file, TestKeyList({TestKey(1, "First")}), clock.now()));

    QByteArray bytes = "\xEF\xBB\xBFIdentifier;Holder;Apartment\r\n";
    KeyList expected = TestKeyList({TestKey(1, "First")});
    // Serials run from 100 to 10099, and the apartment is i % 90, so row 95 gets 5. The BadCrc row
    // appended afterwards is the single error.
    for (int i = 0; i < 10000; ++i) {
        const QString holder = QString::fromUtf8("Nájomník %1").arg(i);
        bytes += TestKeyId(100 + i).toUtf8() + ";" + holder.toUtf8() + ";" + QByteArray::number(i % 90) + "\r\n";
        expected.append(TestKey(100 + i, holder, "", "", QString::number(i % 90)));
    }
    bytes += BadCrc(5).toUtf8() + ";Bad;1\r\n";

    // The preview must see the keys that load read from the file; otherwise First would not be
    // among the existing keys.
    CurrentLock lock;
    lock.NazovSuboruZamkov = file;
    lock.load();
    const KeyImportPreview preview = Preview(bytes, lock.keys);
    EXPECT_EQ(preview.newCount, 10000);
    EXPECT_EQ(preview.errorCount, 1);
    lock.keys = ApplyKeyImport(lock.keys, preview, true);
    ASSERT_TRUE(lock.save(clock));

    // Byte for byte what the ordinary save of those keys writes.
    const QString reference = dir.filePath("Reference.ZM");
    // The reference goes through the same two saves as the lock file, first the one key and then
    // all of them, at the same clock time.
    ASSERT_TRUE(SaveLockFile(reference, TestKeyList({TestKey(1, "First")}), clock.now()));
    ASSERT_TRUE(SaveLockFile(reference, expected, clock.now()));
    QFile a(file), b(reference);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
}
