#include "register/gui_print.h"

#include "texts/load_text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cmath>
#include <deque>
#include <vector>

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

// Readable margins for paper; the print dialog lets the user change them.
void SetDefaultMargins(QPrinter &printer)
{
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

bool PaintOnPrinter(QPrinter &printer, const PrintoutLines &printout)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool drawn = RenderPrintout(painter, printer, printout);
    return painter.end() && drawn;
}

} // namespace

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

// The fonts of the runs with their measures on the printer, made once for
// each size and weight (a printout uses two or three).
class PrinterFonts {
public:
    explicit PrinterFonts(QPrinter &printer) : printer_(printer) {}

    struct Font {
        double pointSize;
        bool bold;
        QFont font;
        QFontMetricsF metrics;
        qreal zone; // the width of a print zone
    };
    const Font &of(const PrintRun &run)
    {
        for (const Font &f : fonts_)
            if (f.pointSize == run.pointSize && f.bold == run.bold)
                return f;
        const QFont font = PrintoutFont(run.pointSize, run.bold);
        const QFontMetricsF metrics(font, &printer_);
        // Measured as the advance of that many characters, the same measure as
        // the text, so fourteen characters of a field end exactly at the zone's end.
        const qreal zone = metrics.horizontalAdvance(QString(Printout::kZoneWidth, QLatin1Char('0')));
        fonts_.push_back({run.pointSize, run.bold, font, metrics, zone});
        return fonts_.back();
    }

private:
    QPrinter &printer_;
    std::deque<Font> fonts_; // references stay valid as it grows
};

// A printed line's ascent and height on the printer.
struct LineMeasure {
    qreal ascent = 0;
    qreal height = 0;
};

LineMeasure Measure(const PrintLine &line, PrinterFonts &fonts)
{
    LineMeasure measure;
    for (qsizetype i = 0; i < line.count; ++i) {
        const QFontMetricsF &metrics = fonts.of(line.runs[i]).metrics;
        measure.ascent = std::max(measure.ascent, metrics.ascent());
        measure.height = std::max(measure.height, metrics.lineSpacing());
    }
    return measure;
}

void DrawLine(QPainter &painter, PrinterFonts &fonts, const PrintLine &line, const LineMeasure &measure, qreal top)
{
    qreal x = 0;
    for (qsizetype i = 0; i < line.count; ++i) {
        const PrintRun &run = line.runs[i];
        const PrinterFonts::Font &font = fonts.of(run);
        if (!run.text.isEmpty()) {
            painter.setFont(font.font);
            painter.drawText(QPointF(x, top + measure.ascent), run.text);
            x += font.metrics.horizontalAdvance(run.text);
        }
        // A field that fills its zone moves on to the zone after it; the
        // small allowance keeps rounding from eating a zone.
        if (run.then == PrintRun::Then::NextZone)
            x = (std::floor(x / font.zone + 1e-6) + 1) * font.zone;
    }
}

// Where the lines fall on pages. Every page ends with its number; pages after
// the first open with the page heading, unless it would leave no room for the
// lines. A line that does not fit starts the next page; a page always takes at
// least one line, so an oversized line cannot loop forever.
class PageFlow {
public:
    PageFlow(QPrinter &printer, const PrintoutLines &printout, PrinterFonts &fonts)
        : footerFont_(PrintoutFont(9, false)), footerMetrics_(footerFont_, &printer)
    {
        pageHeight_ = printer.height() - footerMetrics_.lineSpacing() * 1.5;
        const QList<PrintRun> &heading = printout.pageHeading();
        qsizetype first = 0;
        for (qsizetype i = 0; i < heading.size(); ++i) {
            if (heading[i].then == PrintRun::Then::EndLine || i + 1 == heading.size()) {
                heading_.push_back({heading.constData() + first, i + 1 - first});
                first = i + 1;
            }
        }
        qreal headingHeight = 0;
        for (const PrintLine &line : heading_)
            headingHeight += Measure(line, fonts).height;
        repeatHeading_ = !heading_.empty() && headingHeight < pageHeight_ / 2;
        laterTop_ = repeatHeading_ ? headingHeight : 0;
    }

    // Places a line of the given height: true when it starts a new page.
    bool place(qreal height)
    {
        bool newPage = false;
        if (!pageEmpty_ && top_ + height > pageHeight_) {
            ++page_;
            top_ = laterTop_;
            newPage = true;
        }
        lineTop_ = top_;
        top_ += height;
        pageEmpty_ = false;
        return newPage;
    }

    int page() const { return page_; }
    qreal lineTop() const { return lineTop_; }
    bool repeatHeading() const { return repeatHeading_; }
    const std::vector<PrintLine> &heading() const { return heading_; }
    const QFont &footerFont() const { return footerFont_; }
    const QFontMetricsF &footerMetrics() const { return footerMetrics_; }

private:
    QFont footerFont_;
    QFontMetricsF footerMetrics_;
    qreal pageHeight_ = 0;
    std::vector<PrintLine> heading_; // points into the printout's heading
    bool repeatHeading_ = false;
    qreal laterTop_ = 0;
    int page_ = 1;
    qreal top_ = 0;
    qreal lineTop_ = 0;
    bool pageEmpty_ = true;
};

struct PrintoutExtent {
    int pages = 1;
    qint64 lines = 0;
};

PrintoutExtent MeasureExtent(QPrinter &printer, const PrintoutLines &printout)
{
    PrinterFonts fonts(printer);
    PageFlow flow(printer, printout, fonts);
    PrintoutExtent extent;
    printout.forEachLine([&](const PrintLine &line) {
        flow.place(Measure(line, fonts).height);
        ++extent.lines;
        return true;
    });
    extent.pages = flow.page();
    return extent;
}

} // namespace

int CountPrintoutPages(QPrinter &printer, const PrintoutLines &printout)
{
    return MeasureExtent(printer, printout).pages;
}

bool RenderPrintout(QPainter &painter, QPrinter &printer, const PrintoutLines &printout)
{
    // A first pass counts the pages, so that every page can say "of n";
    // the second draws them, no more lines than the first counted (a register
    // may grow meanwhile). Neither keeps more than a line.
    const PrintoutExtent extent = MeasureExtent(printer, printout);
    const int pages = extent.pages;
    const QPageRanges ranges = printer.pageRanges();
    const int lastDrawn = ranges.isEmpty() ? pages : std::min(pages, ranges.lastPage());
    PrinterFonts fonts(printer);
    PageFlow flow(printer, printout, fonts);

    bool anyPageDrawn = false;
    bool drawn = false;
    const auto startPage = [&](int page) {
        drawn = ranges.isEmpty() || ranges.contains(page);
        if (!drawn)
            return true;
        if (anyPageDrawn && !printer.newPage())
            return false;
        anyPageDrawn = true;
        if (page > 1 && flow.repeatHeading()) {
            qreal top = 0;
            for (const PrintLine &line : flow.heading()) {
                const LineMeasure measure = Measure(line, fonts);
                DrawLine(painter, fonts, line, measure, top);
                top += measure.height;
            }
        }
        return true;
    };
    const auto endPage = [&](int page) {
        if (!drawn)
            return;
        const QString number = LoadText(4402).arg(page).arg(pages);
        painter.setFont(flow.footerFont());
        const QFontMetricsF &metrics = flow.footerMetrics();
        const qreal x = printer.width() - metrics.horizontalAdvance(number);
        painter.drawText(QPointF(std::max<qreal>(0, x), printer.height() - metrics.descent()), number);
    };

    if (!startPage(1))
        return false;
    bool refused = false;
    qint64 placed = 0;
    printout.forEachLine([&](const PrintLine &line) {
        if (++placed > extent.lines)
            return false;
        const LineMeasure measure = Measure(line, fonts);
        if (flow.place(measure.height)) {
            endPage(flow.page() - 1);
            // Nothing after the last page asked for needs reading.
            if (flow.page() > lastDrawn)
                return false;
            if (!startPage(flow.page())) {
                refused = true;
                return false;
            }
        }
        if (drawn)
            DrawLine(painter, fonts, line, measure, flow.lineTop());
        return true;
    });
    if (refused)
        return false;
    if (flow.page() <= lastDrawn)
        endPage(flow.page());
    // The pages the lines no longer reach (a register that shrank since they
    // were counted) are still there, numbered.
    for (int page = flow.page() + 1; page <= lastDrawn; ++page) {
        if (!startPage(page))
            return false;
        endPage(page);
    }
    return true;
}

bool PrintToPdf(const PrintoutLines &printout, const QString &pdfPath)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    SetDefaultMargins(printer);
    return PaintOnPrinter(printer, printout);
}

bool PrintWithDialog(QWidget *parent, const PrintoutLines &printout, const QString &documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintDocumentName(documentName));
    SetDefaultMargins(printer);

    // A preview keeps a picture of every page in memory: a long printout goes
    // to the printer from the print dialog, page by page.
    if (CountPrintoutPages(printer, printout) > kLargestPreview) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        return PaintOnPrinter(printer, printout);
    }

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
