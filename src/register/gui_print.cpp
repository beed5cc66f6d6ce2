#include "register/gui_print.h"

#include "texts/load_text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cmath>

namespace {

QString FixedPitchFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *wanted : {"Liberation Mono", "DejaVu Sans Mono"}) {
            const QString name = QString::fromLatin1(wanted);
            if (installed.contains(name))
                return name;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QFont RunFont(const PrintRun &run) { return PrintoutFont(run.pointSize, run.bold); }

// One printed line: the runs up to and including the one that ends it.
struct LineSpan {
    qsizetype first = 0;
    qsizetype end = 0;  // one past the last run
};

QList<LineSpan> SplitLines(const QList<PrintRun> &runs)
{
    QList<LineSpan> lines;
    qsizetype first = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (runs[i].then == PrintRun::Then::EndLine) {
            lines.append({first, i + 1});
            first = i + 1;
        }
    }
    if (first < runs.size())
        lines.append({first, runs.size()});
    return lines;
}

// Readable margins for paper; the print dialog lets the user change them.
void SetDefaultMargins(QPrinter &printer)
{
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

bool PaintOnPrinter(QPrinter &printer, const Printout &printout)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool drawn = RenderPrintout(painter, printer, printout);
    return painter.end() && drawn;
}

}  // namespace

QFont PrintoutFont(double pointSize, bool bold)
{
    QFont font(FixedPitchFamily());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize > 0 ? pointSize : 10.0);
    font.setBold(bold);
    return font;
}

namespace {

// A printed line measured on the printer: its runs, its ascent and height.
struct MeasuredLine {
    LineSpan span;
    qreal ascent = 0;
    qreal height = 0;
};

QList<MeasuredLine> MeasureLines(const QList<PrintRun> &runs, QPrinter &printer)
{
    QList<MeasuredLine> lines;
    for (const LineSpan &span : SplitLines(runs)) {
        MeasuredLine line{span, 0, 0};
        for (qsizetype i = span.first; i < span.end; ++i) {
            const QFontMetricsF metrics(RunFont(runs[i]), &printer);
            line.ascent = std::max(line.ascent, metrics.ascent());
            line.height = std::max(line.height, metrics.lineSpacing());
        }
        lines.append(line);
    }
    return lines;
}

void DrawLine(QPainter &painter, QPrinter &printer, const QList<PrintRun> &runs, const MeasuredLine &line, qreal top)
{
    qreal x = 0;
    for (qsizetype i = line.span.first; i < line.span.end; ++i) {
        const PrintRun &run = runs[i];
        const QFont font = RunFont(run);
        const QFontMetricsF metrics(font, &printer);
        if (!run.text.isEmpty()) {
            painter.setFont(font);
            painter.drawText(QPointF(x, top + line.ascent), run.text);
            x += metrics.horizontalAdvance(run.text);
        }
        if (run.then == PrintRun::Then::NextZone) {
            // Measured as the advance of that many characters, the same
            // measure as the text, so fourteen characters of a field end
            // exactly at the zone's end.
            const qreal zone = metrics.horizontalAdvance(QString(Printout::kZoneWidth, QLatin1Char('0')));
            // A field that fills its zone moves on to the zone after it; the
            // small allowance keeps rounding from eating a zone.
            x = (std::floor(x / zone + 1e-6) + 1) * zone;
        }
    }
}

}  // namespace

bool RenderPrintout(QPainter &painter, QPrinter &printer, const Printout &printout)
{
    const QList<PrintRun> &runs = printout.runs();
    const QList<PrintRun> &headingRuns = printout.pageHeading();
    const QPageRanges ranges = printer.pageRanges();
    const QList<MeasuredLine> lines = MeasureLines(runs, printer);
    const QList<MeasuredLine> heading = MeasureLines(headingRuns, printer);

    // Every page ends with its number; pages after the first open with the
    // page heading, unless it would leave no room for the lines.
    const QFont footerFont = PrintoutFont(9, false);
    const QFontMetricsF footerMetrics(footerFont, &printer);
    const qreal footerHeight = footerMetrics.lineSpacing() * 1.5;
    const qreal pageHeight = printer.height() - footerHeight;
    qreal headingHeight = 0;
    for (const MeasuredLine &line : heading)
        headingHeight += line.height;
    const bool repeatHeading = !heading.isEmpty() && headingHeight < pageHeight / 2;
    const qreal laterTop = repeatHeading ? headingHeight : 0;

    // Which page each line goes on. A line that does not fit starts the next
    // page; a page always takes at least one line, so an oversized line
    // cannot loop forever.
    QList<int> pageOf(lines.size());
    int pages = 1;
    qreal top = 0;
    bool pageEmpty = true;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (!pageEmpty && top + lines[k].height > pageHeight) {
            ++pages;
            top = laterTop;
            pageEmpty = true;
        }
        pageOf[k] = pages;
        top += lines[k].height;
        pageEmpty = false;
    }

    bool anyPageDrawn = false;
    qsizetype k = 0;
    for (int page = 1; page <= pages; ++page) {
        const bool drawn = ranges.isEmpty() || ranges.contains(page);
        if (drawn) {
            if (anyPageDrawn && !printer.newPage())
                return false;
            anyPageDrawn = true;
        }
        top = 0;
        if (drawn && page > 1 && repeatHeading) {
            for (const MeasuredLine &line : heading) {
                DrawLine(painter, printer, headingRuns, line, top);
                top += line.height;
            }
        }
        for (; k < lines.size() && pageOf[k] == page; ++k) {
            if (drawn)
                DrawLine(painter, printer, runs, lines[k], top);
            top += lines[k].height;
        }
        if (drawn) {
            const QString number = LoadText(4402).arg(page).arg(pages);
            painter.setFont(footerFont);
            const qreal x = printer.width() - footerMetrics.horizontalAdvance(number);
            painter.drawText(QPointF(std::max<qreal>(0, x), printer.height() - footerMetrics.descent()), number);
        }
    }
    return true;
}

bool PrintToPdf(const Printout &printout, const QString &pdfPath)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    SetDefaultMargins(printer);
    return PaintOnPrinter(printer, printout);
}

bool PrintWithDialog(QWidget *parent, const Printout &printout, const QString &documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintDocumentName(documentName));
    SetDefaultMargins(printer);

    // The preview paints through the same path as the printer; the last
    // painting before the dialog is accepted is the one on paper.
    bool printed = false;
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter *target) { printed = PaintOnPrinter(*target, printout); });
    if (preview.exec() != QDialog::Accepted)
        return false;
    return printed;
}
