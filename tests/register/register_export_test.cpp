// The register lines the viewer's criteria show, exported for a spreadsheet.
#include "register/register_export.h"
#include "register/register_printout.h"
#include "storage/atomic_file.h"
#include "storage/csv_file.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/csv_read.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(RegisterExport, LinesTheCriteriaShowReadBack)
{
    // The log's dates are written day first and read back by the date criterion. The Slovak locale
    // is held by the guard for the whole test body.
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    TempDir dir;
    QByteArray bytes;
    // Each line is date, time, event text and vote digit, encoded to Windows-1250 and ended with
    // CRLF. A line whose text starts with "@ " has no vote field and comes out with Type "system".
    for (const char *line : {
             "1.3.2026\t7:58\tNovák, Ján 12\t2",
             "1.3.2026\t8:10\t\"Šéf\" dvora\t1",
             "1.3.2026\t9:00\tZima\t0",
             "1.3.2026\t17:00\t@ Čas načítania dát",
             "2.3.2026\t6:00\tnovák, ján 12\t3",
             "5.3.2026\t6:00\tNovák, Ján 12\t2",
         })
        bytes += Windows1250::encode(QString::fromUtf8(line)) + "\r\n";
    dir.write("Dom.log", bytes);
    QFile file(dir.file("Dom.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    ViewerFilter filter;
    // The slash parts the text into alternatives, and matching ignores case. "novák" takes both
    // key-12 lines, "ŠÉF" takes the quoted one, and "Zima" matches neither, so its line drops.
    filter.eventText = QString::fromUtf8("novák/ŠÉF");
    filter.alternatives = EventAlternatives(filter.eventText);
    // The range takes both ends: 2.3.2026 is kept and 5.3.2026 falls outside it.
    ASSERT_TRUE(ReadDateCriterion("1.3.2026 - 2.3.2026", &filter.dateBounds));
    filter.dateText = "1.3.2026 - 2.3.2026";

    const QString system = "system", event = "event";
    struct Row {
        const char *why;
        bool showSystem;
        bool voting;
        QList<QStringList> rows;
    };
    // With voting, digit 2 reads "Yes", 1 "No" and 3 "Cancel". Without voting the column stays
    // empty. The "@ " mark is gone from the system line's text, and that line appears only while
    // system messages are shown, even though it matches no alternative.
    const Row rows[] = {
        {"voting lock, system messages shown",
         true,
         true,
         {{"1.3.2026", "7:58", "Yes", QString::fromUtf8("Novák, Ján 12"), event},
          {"1.3.2026", "8:10", "No", QString::fromUtf8("\"Šéf\" dvora"), event},
          {"1.3.2026", "17:00", "", QString::fromUtf8("Čas načítania dát"), system},
          {"2.3.2026", "6:00", "Cancel", QString::fromUtf8("novák, ján 12"), event}}},
        {"no system messages, no voting",
         false,
         false,
         {{"1.3.2026", "7:58", "", QString::fromUtf8("Novák, Ján 12"), event},
          {"1.3.2026", "8:10", "", QString::fromUtf8("\"Šéf\" dvora"), event},
          {"2.3.2026", "6:00", "", QString::fromUtf8("novák, ján 12"), event}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        filter.showSystemMessages = r.showSystem;
        const QString path = dir.file("out.csv");
        QString failure;
        ASSERT_TRUE(
            WriteCsvFile(path, CsvDocument(RegisterCsvHeader(), RegisterCsvRows(file, filter, r.voting)), &failure));
        const QByteArray written = dir.read("out.csv");
        // The file opens with the UTF-8 byte order mark. It is dropped before parsing so that the
        // first header field reads "Date" and nothing else.
        ASSERT_TRUE(written.startsWith("\xEF\xBB\xBF"));
        QList<QStringList> back = ParseCsv(QString::fromUtf8(written.mid(3)));
        ASSERT_FALSE(back.isEmpty());
        EXPECT_EQ(back.takeFirst(), (QStringList{"Date", "Time", "Voting", "Event", "Type"}));
        EXPECT_EQ(back, r.rows);
    }
}

// The streamed export's exact bytes with either separator: a field is quoted
// when it holds the separator in use, and only then.
TEST(RegisterExport, StreamedBytesWithEitherSeparator)
{
    TempDir dir;
    // The first event holds both ',' and ';', the second only ','. This lets each separator decide
    // which field gets quoted.
    dir.write("Dom.log", Windows1250::encode(QString::fromUtf8("1.3.2026\t7:58\tNovák, Ján; 12\t2\r\n"
                                                               "1.3.2026\t8:10\tZima 1,5\t1\r\n"
                                                               "1.3.2026\t17:00\t@ Čas\r\n")));
    QFile file(dir.file("Dom.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ViewerFilter filter;
    filter.showSystemMessages = true;

    // The header's first field and the two Type labels come from the text table. The test builds
    // its expected bytes from the same calls, so the labels' wording does not matter.
    const QByteArray head = LoadText(2205).toUtf8(), system = LoadText(3860).toUtf8(), event = LoadText(3861).toUtf8();
    struct Case {
        char separator;
        QByteArray body;
    };
    const Case cases[] = {
        {';', "\"Nov\xC3\xA1k, J\xC3\xA1n; 12\";" + event + "\r\n" + "1.3.2026;8:10;;Zima 1,5;" + event +
                  "\r\n1.3.2026;17:00;;\xC4\x8C"
                  "as;" +
                  system + "\r\n"},
        {',', "\"Nov\xC3\xA1k, J\xC3\xA1n; 12\"," + event + "\r\n" + "1.3.2026,8:10,,\"Zima 1,5\"," + event +
                  "\r\n1.3.2026,17:00,,\xC4\x8C"
                  "as," +
                  system + "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.separator);
        // An older export of the same name is replaced whole.
        dir.write("out.csv", "old");
        QString failure;
        // The file is opened read-only and is written to a separate path. The same open file is
        // read again on the next loop turn.
        ASSERT_TRUE(WriteRegisterCsv(file, filter, false, dir.file("out.csv"), QChar(c.separator), &failure))
            << failure.toStdString();
        QByteArray expected = "\xEF\xBB\xBF" + head;
        for (int text : {2206, 2207, 2208, 3859})
            expected += c.separator + LoadText(text).toUtf8();
        // The first row is date, separator, time, then two separators around the empty vote field,
        // since voting is off. The quoted event that follows sits at the start of each case's
        // body.
        expected += "\r\n1.3.2026" + QByteArray(1, c.separator) + "7:58" + QByteArray(2, c.separator) + c.body;
        EXPECT_EQ(dir.read("out.csv"), expected);
        // Only Dom.log and out.csv may remain, so the export leaves no temporary copy next to its
        // target.
        EXPECT_EQ(QDir(dir.file(".")).entryList(QDir::Files).size(), 2) << "no copy is left behind";
    }
}

// A large export goes out in pieces, and a source that gives up leaves the
// old file as it was.
TEST(RegisterExport, StreamedFileIsAllOrNothing)
{
    TempDir dir;
    QByteArray log;
    // Twenty thousand lines make the export too large to go out as one piece.
    for (int i = 0; i < 20000; ++i)
        log += "2.3.2026\t6:00\tKey " + QByteArray::number(i) + "\t1\r\n";
    dir.write("Dom.log", log);
    QFile file(dir.file("Dom.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString failure;
    ASSERT_TRUE(WriteRegisterCsv(file, ViewerFilter(), false, dir.file("out.csv"), u',', &failure));
    const QByteArray whole = dir.read("out.csv");
    QList<QStringList> back = ParseCsv(QString::fromUtf8(whole.mid(3)));
    // The header row plus one row per log line gives 20001.
    ASSERT_EQ(back.size(), 20001);
    EXPECT_EQ(back.last(), (QStringList{"2.3.2026", "6:00", "", "Key 19999", LoadText(3861)}));

    int pieces = 0;
    // The producer hands over three pieces, each accepted, then gives up with a reason. The result
    // must carry that reason, and out.csv must keep the bytes of the earlier export.
    const FileWriteResult given = ReplaceFileStreamed(dir.file("out.csv"), [&](const FileChunkSink &put, QString *why) {
        for (; pieces < 3; ++pieces)
            EXPECT_TRUE(put("part"));
        *why = "given up";
        return false;
    });
    EXPECT_FALSE(given.ok);
    EXPECT_EQ(given.reason, "given up");
    EXPECT_EQ(dir.read("out.csv"), whole);
    EXPECT_EQ(QDir(dir.file(".")).entryList(QDir::Files).size(), 2) << "no copy is left behind";
}

// The export writes the register's bytes straight into the file's; it must
// give the very bytes of the rows of text, whatever byte a field holds, at
// its ends or inside, with either separator, votes that read or not, and a
// line longer than a parsed line keeps.
TEST(RegisterExport, BytesAgreeWithTheRowsOfText)
{
    TempDir dir;
    QByteArray log;
    // Every byte value 0 to 255 is placed at the ends and middle of an event, in the date and time
    // fields, and in a system line. This includes CR, LF, quote, tab and both separators, so some
    // of these lines break into several.
    for (int b = 0; b < 256; ++b) {
        const QByteArray c(1, static_cast<char>(b));
        log += "1.3.2026\t7:58\t" + c + "Ab" + c + "cd" + c + "\t2\r\n";
        log += c + "1.3.2026\t" + c + "\t" + c + "\r\n";
        log += "1.3.2026\t7:" + c + "\t@ " + c + "x\r\n";
    }
    // These lines have too few fields, too many fields, or votes that are padded, not digits,
    // negative or out of range.
    for (const char *line : {"no tabs at all", "1.3.2026\tone tab", "1.3.2026\t7:58\tVote\t 1 ",
                             "1.3.2026\t7:58\tVote\tx", "1.3.2026\t7:58\tVote\t7\textra", "1.3.2026\t7:58\tVote\t-1",
                             "1.3.2026\t7:58\tVote\t3", "1.3.2026\t7:58\t\t", "", "\t\t\t"})
        log += QByteArray(line) + "\r\n";
    log += "1.3.2026\t7:58\t\"" + QByteArray(5000, 'x') + "\t1\r\n";
    log += "1.3.2026\t7:58\t@ " + QByteArray(5000, ';') + "\r\n";
    dir.write("Dom.log", log);
    QFile file(dir.file("Dom.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ViewerFilter filter;
    filter.showSystemMessages = true;
    for (const QChar separator : {QChar(u';'), QChar(u',')})
        for (const bool voting : {false, true}) {
            SCOPED_TRACE(QString(separator).toStdString() + (voting ? " voting" : ""));
            QString failure;
            ASSERT_TRUE(WriteRegisterCsv(file, filter, voting, dir.file("out.csv"), separator, &failure));
            const QByteArray written = dir.read("out.csv");
            // The text path built here is the reference. The streamed file must match it byte for
            // byte.
            const QByteArray expected =
                CsvDocument(RegisterCsvHeader(), RegisterCsvRows(file, filter, voting), separator);
            // Both sides are split on LF the same way, so a failure names the first differing row.
            // Hex output shows control bytes that would otherwise print invisibly.
            const QList<QByteArray> got = written.split('\n'), want = expected.split('\n');
            ASSERT_EQ(got.size(), want.size());
            for (qsizetype i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i].toHex(' ').toStdString(), want[i].toHex(' ').toStdString()) << "row " << i;
        }
}

// Owners and notes that a spreadsheet would run as formulas are written with
// an apostrophe in front, on the way through text and straight from bytes
// alike; numbers and a lone sign stay as they are.
TEST(RegisterExport, FieldsThatWouldRunAsFormulasAreShownAsText)
{
    const struct {
        const char *field;
        const char *written;
    } cases[] = {
        {"=HYPERLINK(\"http://x\";\"Novak\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"Novak\"\")\""},
        {"+Novak", "'+Novak"},
        {"-Novak 2", "'-Novak 2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=1", "'=1"},
        {"-12", "-12"},
        {"+3,5", "\"+3,5\""},
        {"-", "-"},
        {"Novak=1", "Novak=1"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        // This checks the text path on its own, with ',' as the separator.
        EXPECT_EQ(CsvField(QString::fromLatin1(c.field), u',').toStdString(), c.written);
        // This checks the byte path. The log line has no vote field, so in the output the field
        // sits between the empty vote column (",,") and the event Type label.
        dir.write("Dom.log", "1.3.2026\t7:58\t" + QByteArray(c.field) + "\r\n");
        QFile file(dir.file("Dom.log"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString failure;
        ASSERT_TRUE(WriteRegisterCsv(file, ViewerFilter(), false, dir.file("out.csv"), u',', &failure));
        EXPECT_TRUE(dir.read("out.csv").contains(",," + QByteArray(c.written) + "," + LoadText(3861).toUtf8()))
            << dir.read("out.csv").toStdString();
    }
}
