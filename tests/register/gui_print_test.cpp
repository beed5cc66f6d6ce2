/*
 * Tests the printout renderer by building Printout tables, rendering them to PDF with PrintToPdf
 * or RenderPrintout, and reading the result back through the pdftotext command. Word positions
 * come from pdftotext -bbox, parsed into PdfWord values, to check that zones line up across the
 * heading and the rows. Plain and -layout text, split on form feeds, gives the pages and their
 * rows. The dialog tests arm a zero-delay timer that finds the modal dialog PrintWithDialog opens
 * and rejects it, so the call returns without a user.
 */
#include "register/gui_print.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A word of a PDF page where pdftotext finds it.
struct PdfWord {
    // page counts from 1 by the page tags seen so far. x and y are the top-left corner of the
    // word's box in points, with y growing down the page, as the two-line zone test relies on.
    int page;
    double x, y;
    QString text;
};

// Returns an empty string when pdftotext cannot start, runs past 30 seconds or exits nonzero, so a
// missing tool shows up as failed checks on empty text.
QString RunPdfToText(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<PdfWord> PdfWords(const QString &pdfPath)
{
    // -bbox writes an HTML page with one word element per word, and "-" sends it to standard
    // output.
    const QString html = RunPdfToText({QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    QList<PdfWord> words;
    int page = 0;
    // One pattern matches either a page opening tag or a word with its xMin, yMin and text, so
    // matches come in document order and each word gets the current page.
    const QRegularExpression tag(
        QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A page tag only advances the counter; its captures are empty.
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        // A word such as xMin="72.0" yMin="90.5" with text Date becomes {page, 72.0, 90.5,
        // "Date"}.
        words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    }
    return words;
}

// Returns the first word with exactly this text, as an address into the list, so the list must
// outlive the pointer. Returns null when nothing matches.
const PdfWord *FindWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// Builds a register-like table: an 18 pt bold title, a bold column heading, and rows of four zones
// separated by nextZone exactly as the heading is. Row i carries its number in "Novák row" + i, so
// the page-break tests can read the order back.
Printout Table(int rows)
{
    Printout p;
    p.setBold(true);
    p.setPointSize(18);
    p.printLine(QStringLiteral("   Register: Dom Čerešňová 12"));
    p.endLine();
    p.setPointSize(10);
    p.print(QStringLiteral("   Date"));
    p.nextZone();
    p.print(QStringLiteral("Time"));
    p.nextZone();
    p.print(QStringLiteral("Voting"));
    p.nextZone();
    p.printLine(QStringLiteral("Event"));
    p.setBold(false);
    for (int i = 1; i <= rows; ++i) {
        p.print(QStringLiteral("   13.12.2026"));
        p.nextZone();
        // Padding to two digits with '0': row 1 gives 7:01, and row 61 gives 7:01 again.
        p.print(QStringLiteral("7:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
        p.nextZone();
        // Even rows leave the Voting zone empty, which is why the long-printout row pattern makes
        // Yes optional.
        p.print(i % 2 ? QStringLiteral("Yes") : QString());
        p.nextZone();
        p.printLine(QStringLiteral("Novák row%1").arg(i));
    }
    return p;
}

} // namespace

TEST(PrintRenderer, PdfHoldsEveryLineInItsZones)
{
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("register.pdf"));
    // Three rows fit on one page.
    ASSERT_TRUE(PrintToPdf(Table(3), pdf));
    const QString text = RunPdfToText({pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Register: Dom Čerešňová 12"))) << qPrintable(text);
    // pdftotext ends each page with a form feed, so one form feed means one page.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1);

    // The columns start at the same place in the heading and in the rows.
    const QList<PdfWord> words = PdfWords(pdf);
    // Each pair is a heading word and a word of the first row. FindWord returns the first match,
    // so the cell found is the one in row 1.
    const struct {
        const char *heading, *cell;
    } columns[] = {{"Date", "13.12.2026"}, {"Time", "7:01"}, {"Voting", "Yes"}, {"Event", "Novák"}};
    // previous starts left of any position, so the first column passes. Each later heading must
    // lie to the right of the one before.
    double previous = -1;
    for (const auto &c : columns) {
        SCOPED_TRACE(c.heading);
        const PdfWord *heading = FindWord(words, QString::fromUtf8(c.heading));
        const PdfWord *cell = FindWord(words, QString::fromUtf8(c.cell));
        ASSERT_TRUE(heading && cell);
        // Half a point of tolerance absorbs rounding in the positions pdftotext reports.
        EXPECT_NEAR(heading->x, cell->x, 0.5);
        EXPECT_GT(heading->x, previous);
        previous = heading->x;
    }
}

TEST(PrintRenderer, LongPrintoutBreaksBetweenLinesOnly)
{
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("long.pdf"));
    // 250 rows of 10 pt text take at least three pages, so the check crosses two or more page
    // breaks.
    const int rows = 250;
    ASSERT_TRUE(PrintToPdf(Table(rows), pdf));
    // -layout keeps a row on one text line with spaces between its zones, which the pattern's \s+
    // absorbs. SkipEmptyParts drops the empty piece after the last form feed.
    const QStringList pages = RunPdfToText({QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    // Every row arrives whole, once, and in order across the pages.
    const QRegularExpression rowPattern(QStringLiteral("13\\.12\\.2026\\s+7:\\d\\d\\s+(Yes\\s+)?Novák row(\\d+)"));
    // expected is the next row number due. Ending at rows + 1 means no row was lost or repeated,
    // and a row split across a break would fail to match.
    int expected = 1;
    for (const QString &page : pages) {
        auto it = rowPattern.globalMatch(page);
        while (it.hasNext())
            EXPECT_EQ(it.next().captured(2).toInt(), expected++);
    }
    EXPECT_EQ(expected, rows + 1);
}

TEST(PrintRenderer, PageRangeChosenInTheDialogPrintsOnlyThosePages)
{
    TempDir dir;
    // Paints straight onto a QPrinter, the way the print dialog's printer arrives, with a page
    // range set only when from is positive.
    auto render = [&](const QString &name, int from, int to) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file(name));
        if (from > 0)
            printer.setPageRanges(QPageRanges::fromString(QStringLiteral("%1-%2").arg(from).arg(to)));
        QPainter painter(&printer);
        EXPECT_TRUE(RenderPrintout(painter, printer, Table(250)));
        painter.end();
        return RunPdfToText({dir.file(name), QStringLiteral("-")}).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    };
    const QStringList all = render(QStringLiteral("all.pdf"), 0, 0);
    const QStringList second = render(QStringLiteral("second.pdf"), 2, 2);
    ASSERT_GE(all.size(), 3);
    ASSERT_EQ(second.size(), 1);
    // The ranged output's only page must equal the second page of the full output, so the range
    // selects pages without reflowing them.
    EXPECT_EQ(second[0], all[1]);
}

TEST(PrintRenderer, FieldFillingItsZoneMovesToTheNext)
{
    // "after" lands in the third zone both times: once because the first field
    // fills its zone, once by two plain moves.
    Printout p;
    // Fourteen characters fill a zone, so the nextZone after them goes to the third zone, whose
    // column, 28, is two zones of 14.
    p.print(QStringLiteral("12345678901234"));
    p.nextZone();
    p.printLine(QStringLiteral("after"));
    // A one-character field followed by two moves reaches the same column 28.
    p.print(QStringLiteral("x"));
    p.nextZone();
    p.nextZone();
    p.printLine(QStringLiteral("after"));
    EXPECT_EQ(p.plainLines()[0].indexOf(QStringLiteral("after")), 28);

    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("zones.pdf"));
    ASSERT_TRUE(PrintToPdf(p, pdf));
    QList<PdfWord> after;
    double firstX = -1;
    for (const PdfWord &w : PdfWords(pdf)) {
        if (w.text == QStringLiteral("after"))
            after.append(w);
        if (w.text.startsWith(QStringLiteral("1234")))
            firstX = w.x;
    }
    ASSERT_EQ(after.size(), 2);
    // An equal x shows both routes end in one zone. A smaller y for the first "after" places it on
    // the upper line.
    EXPECT_NEAR(after[0].x, after[1].x, 0.5);
    EXPECT_LT(after[0].y, after[1].y);
    // 28 characters of a 10 pt fixed-pitch font are about 168 points wide.
    EXPECT_NEAR(after[0].x - firstX, 168, 5);
}

// A printout read twice (to count the pages, then to draw them) that grows
// in between, as a register may while it prints: the pages drawn are the pages
// counted, each saying so, and the lines are those of the first reading.
TEST(PrintRenderer, PrintoutGrowingBetweenItsReadingsKeepsItsPageCount)
{
    // Each forEachLine call yields more rows than the last: 150 the first time and 350 the second.
    // A renderer that counted pages on one reading and drew a different reading would disagree
    // with itself.
    class Growing : public PrintoutLines {
    public:
        bool forEachLine(const std::function<bool(const PrintLine &line)> &fn) const override
        {
            // readings_ is post-incremented, so the first reading sees 0 and gives 150 rows.
            const int rows = 150 + 200 * readings_++;
            for (int i = 1; i <= rows; ++i) {
                const PrintRun run{QStringLiteral("row%1").arg(i), false, 10.0, PrintRun::Then::EndLine};
                // Stops as soon as the consumer returns false and passes that false on.
                if (!fn({&run, 1}))
                    return false;
            }
            return true;
        }
        const QList<PrintRun> &pageHeading() const override { return heading_; }

    private:
        // mutable because forEachLine is const yet must count its calls.
        mutable int readings_ = 0;
        QList<PrintRun> heading_;
    };
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("growing.pdf"));
    ASSERT_TRUE(PrintToPdf(Growing(), pdf));
    const QStringList pages = RunPdfToText({QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    int expected = 1;
    for (int i = 0; i < pages.size(); ++i) {
        // Each page must carry text 4402 filled with its own number and the number of pages
        // actually produced.
        EXPECT_TRUE(pages[i].contains(LoadText(4402).arg(i + 1).arg(pages.size()))) << i + 1;
        for (auto it = QRegularExpression(QStringLiteral("row(\\d+)")).globalMatch(pages[i]); it.hasNext();)
            EXPECT_EQ(it.next().captured(1).toInt(), expected++);
    }
    // Ending at 151 means exactly the 150 rows of the first reading were drawn, and none of the
    // rows added later.
    EXPECT_EQ(expected, 151);
}

TEST(PrintRenderer, UnwritablePdfFails)
{
    // The folder does not exist, so the file cannot be written, and PrintToPdf must return false.
    EXPECT_FALSE(PrintToPdf(Table(1), QStringLiteral("/nonexistent-folder/x.pdf")));
}

TEST(PrintRenderer, FixedPitchFont)
{
    const QFont font = PrintoutFont(10, true);
    // QFontInfo reports the font actually resolved, so this checks that a fixed-pitch face was
    // found, not only requested.
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
    EXPECT_TRUE(font.bold());
}

TEST(PrintRenderer, CancelledPreviewPrintsNothing)
{
    bool sawPreview = false;
    // The timer fires once the modal preview's event loop runs, so the widget found is the preview
    // PrintWithDialog opened. Rejecting it acts as Cancel.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        sawPreview = preview != nullptr;
        if (preview)
            preview->reject();
    });
    EXPECT_FALSE(PrintWithDialog(nullptr, Table(2), QStringLiteral("Register")));
    EXPECT_TRUE(sawPreview);
}

// A printout longer than a preview should hold gets the print dialog itself.
TEST(PrintRenderer, LongPrintoutSkipsThePreview)
{
    QString shown;
    QTimer::singleShot(0, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // The class name tells which dialog opened. The expected QPrintDialog means the
            // preview was skipped.
            shown = QString::fromLatin1(dialog->metaObject()->className());
            qobject_cast<QDialog *>(dialog)->reject();
        }
    });
    // The row count is derived from kLargestPreview, so the printout stays above the preview limit
    // if that constant changes.
    EXPECT_FALSE(PrintWithDialog(nullptr, Table(kLargestPreview * 80), QStringLiteral("Register")));
    EXPECT_EQ(shown, QStringLiteral("QPrintDialog"));
}

// The document name becomes the suggested PDF file name: no colon or slash in it.
TEST(PrintRenderer, DocumentNameIsAUsableFileName)
{
    const struct {
        const char *title;
        const char *name;
    } cases[] = {
        {"Register: Demo House 12", "Register - Demo House 12"},
        {"Záznamník: Bytový dom 1/2", "Záznamník - Bytový dom 1 2"},
        {"A:B", "A - B"},
        {"Demo House 12", "Demo House 12"},
        {"a*b?c\"d<e>f|g\\h", "a b c d e f g h"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrintDocumentName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name)) << c.title;

    QString docName;
    // Reads the name from the preview's own printer, so the check covers the dialog path and not
    // only the helper function.
    QTimer::singleShot(0, [&] {
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
            docName = preview->printer()->docName();
            preview->reject();
        }
    });
    PrintWithDialog(nullptr, Table(2), QStringLiteral("Register: Demo House 12"));
    EXPECT_EQ(docName, QStringLiteral("Register - Demo House 12"));
}

// Every page carries its number of the whole; pages after the first open with
// the page heading (the lock's name and the column heading).
TEST(PrintRenderer, EveryPageHasItsNumberAndLaterPagesTheHeading)
{
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("pages.pdf"));
    Printout p = Table(250);
    // The page heading is a separate Printout. The first page already opens with the same title
    // and column line from Table.
    Printout heading;
    heading.setBold(true);
    heading.printLine(QStringLiteral("   Register: Dom Čerešňová 12"));
    heading.printLine(QStringLiteral("   Date          Time          Voting        Event"));
    p.setPageHeading(heading);
    ASSERT_TRUE(PrintToPdf(p, pdf));
    const QStringList pages = RunPdfToText({QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    const QRegularExpression rowPattern(QStringLiteral("Novák row(\\d+)"));
    int expected = 1;
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(LoadText(4402).arg(i + 1).arg(pages.size()))) << qPrintable(pages[i]);
        // The first non-blank line of each page is the title: it comes from Table on page one and
        // from the heading on later pages.
        const QString firstLine = pages[i].trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        EXPECT_EQ(firstLine, QStringLiteral("Register: Dom Čerešňová 12"));
        // -layout spacing varies, so the column words are matched with any whitespace between
        // them.
        EXPECT_TRUE(pages[i].contains(QRegularExpression(QStringLiteral("Date\\s+Time\\s+Voting\\s+Event"))));
        auto it = rowPattern.globalMatch(pages[i]);
        while (it.hasNext())
            EXPECT_EQ(it.next().captured(1).toInt(), expected++);
    }
    EXPECT_EQ(expected, 251);
}
