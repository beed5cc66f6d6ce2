/*
 * Checks the lock's key list, both as exported text and as a printout, against a sample lock file,
 * and then the two interactive paths that lead to them. The export is compared byte for byte with
 * a stored Windows-1250 file. The printout is compared line by line and run by run. The column
 * builders are driven with both the English and the Slovak text tables, so the widths of both
 * builds are checked in one binary. The scripted prompter stands in for the dialogs: answers are
 * queued in the order the code under test asks for them, and the texts it showed are compared
 * afterwards.
 */
#include "archive/key_list_export.h"
#include "archive/key_list_print.h"
#include "archive/key_list_report.h"
#include "storage/current_lock.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "storage/system_error_text.h"
#include "storage/windows1250.h"
#include "support/qstring_print.h"
#include "texts/load_text.h"

#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The section under which the tests write and read keys, both in a lock file and in the settings
// file.
const QString S = QString::fromLatin1(kLockSection);
const QString kReportLock = QStringLiteral(ZOR_TEST_DATA "/report_lock.ZM");
const QString kExpectedExport = QStringLiteral(ZOR_TEST_DATA "/report_lock_en.TXT");

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A missing or unreadable file gives an empty array, so a file that was never written compares
// equal to an empty expectation below.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks texts up in the Slovak table, so it can be passed as a TextSource in place of LoadText.
QString slovak(int number)
{
    return LookUpText(SlovakTextTable(), number);
}

class KeyListReportTest : public ::testing::Test {
protected:
    // Dates and times come out in US form, such as 3/5/2024 and 9:15:02 AM, only under this
    // locale; TearDown puts the system locale back so later tests do not inherit it.
    void SetUp() override { DateFormats::setLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }
};

} // namespace

TEST_F(KeyListReportTest, TextExportIsByteForByteTheExpectedFile)
{
    const KeyList keys = LoadLockFile(kReportLock).keys;
    // The export is encoded to Windows-1250 before comparing, so accented owner names must match
    // the stored file's bytes as well.
    EXPECT_EQ(Windows1250::encode(KeyListExportText(kReportLock, keys)), readAll(kExpectedExport));
}

TEST_F(KeyListReportTest, PrintoutLinesAndFonts)
{
    const KeyList keys = LoadLockFile(kReportLock).keys;
    const Printout printout = KeyListPrintout(kReportLock, keys, true);
    // Indices 0 to 11 are the data block, 12 is the column heading, and each line after it is one
    // key; key 5 shares key 1's identifier and gets index 1 again, so the index follows the
    // identifier, not the row.
    const QStringList expected = {
        "   Office 12",
        "",
        "   Installation date:            3/5/2024",
        "   ZOR version(voltage, memory): 12V, 2000 keys",
        "   Last update:                  3/12/2026 9:15:02 AM",
        u8("   Filed by(programmed by):      Ján Ďuriš"),
        "   Contact person:               ",
        "   OPJ location:                 entrance",
        "   Last change of data:          3/14/2026 10:00:00 AM",
        "   Last archive:                 ",
        "   Number of keys                5",
        "   ",
        "    o.n. Index  Identificator   Owner                  V Note                 ",
        "      1.    1. 01010100000000C7 Adam                                          ",
        u8("      2.    2. 01020200000000D0 Bartoš Peter                                  "),
        u8("      3.    3. 010303000000002A bartoš peter 1         H garáž                "),
        u8("      4.    4. 01040400000000FE Maximilián Aleksander    4                    "),
        u8("      5.    1. 01010100000000C7 Nováková Zuzana 2      H 12 3 Door            "),
    };
    EXPECT_EQ(printout.plainLines(), expected);

    // The name large and bold, the heading bold, everything else plain 10 pt.
    const QList<PrintRun> &runs = printout.runs();
    // One run per printed line.
    ASSERT_EQ(runs.size(), expected.size());
    for (qsizetype i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        // Runs 0 and 1, the lock's name and the blank line after it, are 18 pt and bold; run 12,
        // the heading, is the only other bold run.
        EXPECT_EQ(runs[i].pointSize, i < 2 ? 18.0 : 10.0);
        EXPECT_EQ(runs[i].bold, i < 2 || i == 12);
        EXPECT_EQ(runs[i].then, PrintRun::Then::EndLine);
    }
}

TEST_F(KeyListReportTest, ColumnsFollowTheTextsOfEachBuild)
{
    // The leading default record yields no row: two entries give one row, as the ASSERT below
    // requires. The owner is 25 characters long, to show where each table's owner column cuts it.
    const KeyList keys = {KeyRecord{},
                          {"01010100000000C7", u8("Žofia Kováčiková-Ďurišová"), "Door", true, "12", "3", "12"}};
    struct Case {
        const char *name;
        TextSource text;
        bool identifiers;
        QString heading;
        QString row;
    };
    // English keeps 22 characters of the owner and Slovak all 25; without identifiers the
    // identifier cells are blank and the heading names a signature column instead.
    const QList<Case> cases = {
        {"English, identifiers", LoadText, true,
         " o.n. Index  Identificator   Owner                  V Note                 ",
         u8("   1.    1. 01010100000000C7 Žofia Kováčiková-Ďuriš H 12 3 Door            ")},
        {"English, signature", LoadText, false, " o.n. Index  Signature Owner                  V Note                 ",
         u8("   1.    1.            Žofia Kováčiková-Ďuriš H 12 3 Door            ")},
        {"Slovak, identifiers", slovak, true,
         u8(" p.č.  Index   Identifikátor  Majiteľ                   H Poznámka             "),
         u8("    1.    1. 01010100000000C7 Žofia Kováčiková-Ďurišová H 12 3 Door            ")},
        {"Slovak, signature", slovak, false,
         u8(" p.č.  Index   podpis   Majiteľ                   H Poznámka             "),
         u8("    1.    1.            Žofia Kováčiková-Ďurišová H 12 3 Door            ")},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        const KeyTableColumns columns = KeyTableColumnsFor(t.identifiers, t.text);
        EXPECT_EQ(PrintedHeadingLine(columns), t.heading);
        const QList<KeyTableRow> rows = KeyTableRows(keys, columns, t.identifiers);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(PrintedRowLine(rows[0]), t.row);
        EXPECT_EQ(PrintedRowLine(rows[0]).size(), t.heading.size()) << "rows line up under the headings";
    }
}

TEST_F(KeyListReportTest, NumbersWiderThanTheirColumnAreWrittenWhole)
{
    // All identifiers differ, so each key's index climbs with its order number.
    KeyList keys{KeyRecord{}};
    for (int i = 1; i <= 1000; ++i)
        keys.append({QString::number(i).rightJustified(16, u'0'), "Same", "", false, "", "", ""});
    const QList<KeyTableRow> rows = KeyTableRows(keys, KeyTableColumnsFor(true), true);
    ASSERT_EQ(rows.size(), 1000);
    // The order number is right-aligned to three characters; 1000 does not fit and is kept whole
    // rather than cut.
    EXPECT_EQ(rows[8][0], "  9");
    EXPECT_EQ(rows[999][0], "1000");
    EXPECT_EQ(rows[999][1], "1000");
}

TEST_F(KeyListReportTest, LockWithoutKeysGivesTheDataBlockOnly)
{
    TempDir dir;
    const QString lockFile = dir.file("Empty.ZM");
    IniWrite(S, "Popis", "Empty", lockFile);
    // Only the leading default record, so the lock has zero keys.
    const KeyList none{KeyRecord{}};

    const QStringList lines = KeyListPrintout(lockFile, none, true).plainLines();
    // Only the twelve data-block lines; no heading or rows follow when there are no keys.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[10], "   Number of keys                0");
    EXPECT_EQ(lines[11], "   ");

    const QString text = KeyListExportText(lockFile, none);
    // Fields missing from the lock file come out empty, and every line ends in CRLF.
    EXPECT_TRUE(text.startsWith("Empty\r\n\r\nInstallation date:            \r\n"));
    EXPECT_TRUE(text.endsWith("Number of keys                0\r\n\r\n"));
    EXPECT_EQ(text.count("\r\n"), 12);
}

TEST_F(KeyListReportTest, ExportAsksForTheFileAndRetriesOnce)
{
    TempDir dir;
    const QString settings = dir.file("ModulZOR.INI");
    // The settings point the export at out/, which sets the folder of the proposed file name.
    IniWrite(S, "ZamokArchivAdresar", dir.file("out/"), settings);
    CurrentLock lock;
    lock.NazovSuboruZamkov = kReportLock;
    lock.load();
    // From this time the proposed name takes 2008_03_23_13_27: it goes down to the minute and
    // leaves out the 40 seconds.
    const FakeClock clock(QDateTime(QDate(2008, 3, 23), QTime(13, 27, 40)));
    QDir().mkpath(dir.file("out"));
    // A folder marked read-only, which the program refuses to write into by
    // its mode bits, also as root; a full disk: every_file_writer_test.
    QDir().mkpath(dir.file("ro"));
    ::chmod(QFile::encodeName(dir.file("ro")).constData(), 0555);
    // The message expected when writing into ro/ fails; the retry question is this text plus a
    // question line.
    const QString failure = "Error has appeared while archiving the lock \"Office 12\"\r\n" + SystemErrorText(EACCES);

    struct Case {
        const char *name;
        QStringList files; // the answers of the save dialogs in turn
        QList<Prompter::Answer> answers;
        bool written;
        QStringList messages;
    };
    // The text expected after a successful write, filled in with the chosen path.
    const QString saved = LoadText(4770).arg(dir.file("out/a.TXT"));
    // Retry is offered once: after a second failure only the failure message shows, with no
    // further question.
    const QList<Case> cases = {
        {"written", {dir.file("out/a.TXT")}, {}, true, {saved}},
        {"cancelled", {}, {}, false, {}},
        {"failed, not again", {dir.file("ro/a.TXT")}, {Prompter::Answer::No}, false, {failure + "\r\nTry again?"}},
        {"failed, then written",
         {dir.file("ro/a.TXT"), dir.file("out/a.TXT")},
         {Prompter::Answer::Yes},
         true,
         {failure + "\r\nTry again?", saved}},
        {"failed twice",
         {dir.file("ro/a.TXT"), dir.file("ro/b.TXT")},
         {Prompter::Answer::Yes},
         false,
         {failure + "\r\nTry again?", failure}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // Each case starts without the output file, so a file left by a written case cannot
        // satisfy the next one.
        QFile::remove(dir.file("out/a.TXT"));
        ScriptedPrompter prompter;
        // Answers queue in the order they are asked for: the first save dialog, then the retry
        // question, then any later save dialogs.
        if (!t.files.isEmpty())
            prompter.answerFile(t.files[0]);
        for (Prompter::Answer a : t.answers)
            prompter.answer(a);
        for (qsizetype i = 1; i < t.files.size(); ++i)
            prompter.answerFile(t.files[i]);

        EXPECT_EQ(ExportKeyListText(prompter, clock, settings, lock), t.written);
        EXPECT_EQ(prompter.prompts[0].kind, "save");
        // The dialog proposes the configured folder plus the lock's name and the clock's minute.
        EXPECT_EQ(prompter.prompts[0].text, dir.file("out/Office 12 2008_03_23_13_27.TXT"));
        EXPECT_EQ(prompter.messageTexts(), t.messages);
        EXPECT_EQ(readAll(dir.file("out/a.TXT")), t.written ? readAll(kExpectedExport) : QByteArray());
        // Failed writes leave nothing in ro/, hidden files included.
        EXPECT_EQ(QDir(dir.file("ro")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    ::chmod(QFile::encodeName(dir.file("ro")).constData(), 0755);
    // Choosing files in other folders leaves the stored export folder unchanged.
    EXPECT_EQ(IniRead(S, "ZamokArchivAdresar", settings), dir.file("out/")) << "the setting stays";
}

TEST_F(KeyListReportTest, PrintingAsksTwiceAndLeavesOutIdentifiersOnNo)
{
    CurrentLock lock;
    lock.NazovSuboruZamkov = kReportLock;
    lock.load();
    const QString first = "Do you wish to print list of key in the lock \"Office 12\"";
    const QString second = "Do you wish to print identificator's of keys too? \"Office 12\"";
    struct Case {
        QList<Prompter::Answer> answers;
        QStringList asked;
        std::optional<bool> identifiers; // no value: nothing printed
    };
    const QList<Case> cases = {
        {{Prompter::Answer::Yes, Prompter::Answer::Yes}, {first, second}, true},
        {{Prompter::Answer::Yes, Prompter::Answer::No}, {first, second}, false},
        {{Prompter::Answer::Yes, Prompter::Answer::Cancel}, {first, second}, std::nullopt},
        {{Prompter::Answer::No}, {first}, std::nullopt},
        {{Prompter::Answer::Cancel}, {first}, std::nullopt},
    };
    for (const Case &t : cases) {
        // Trace label built from the number of questions and the last answer's enum value.
        SCOPED_TRACE(t.asked.size() * 10 + int(t.answers.last()));
        ScriptedPrompter prompter;
        for (Prompter::Answer a : t.answers)
            prompter.answer(a);
        const std::optional<Printout> printout = AskForKeyListPrintout(prompter, lock);
        EXPECT_EQ(prompter.messageTexts(), t.asked);
        // The first question defaults to No.
        EXPECT_EQ(prompter.prompts[0].defaultButton, Prompter::Answer::No);
        ASSERT_EQ(printout.has_value(), t.identifiers.has_value());
        if (printout) {
            // The printout must equal one built from the loaded keys, with identifiers as the
            // second answer chose.
            EXPECT_EQ(printout->plainLines(), KeyListPrintout(kReportLock, lock.keys, *t.identifiers).plainLines());
        }
    }
}
