// The register printout of a large register printed to a PDF file: the time
// of counting and printing, and the process's peak memory (ru_maxrss) before
// and after. The number of lines is the first argument (1,000,000 if none).
// Run it by hand.

#include "register/gui_print.h"
#include "register/register_filter.h"
#include "register/register_printout.h"
#include "register_lines.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

const QStringList kOwners = {"Novák 1", "Kováč, Ján 2", "Horváth", "!7!",    "Szabó 4",    "Čierna 12", "novak 3",
                             "Tóth",    "Varga 9",      "Baláž 2", "Ďurica", "Kováčová 5", "Lukáč",     "!12! 3"};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    QTemporaryDir dir;
    const QString log = dir.filePath("large.log");
    if (!bench::WriteRegister(log, lines, bench::Cycling(kOwners)))
        return 1;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    std::printf("register: %d lines, %.1f MB\n", lines, file.size() / 1e6);

    PrintFilter filter;
    filter.start = MomentOf(QDate(2000, 1, 1), QTime(0, 0));
    filter.finish = MomentOf(QDate(2100, 1, 1), QTime(0, 0));
    filter.includeSystem = true;
    const double peakBefore = bench::PeakMb();

    QElapsedTimer t;
    t.start();
    const qint64 count = CountPrintableLines(file, filter);
    const double counted = t.nsecsElapsed() / 1e6;

    const QString pdf = dir.filePath("register.pdf");
    const RegisterPrintoutLines printout(file, filter, QStringLiteral("Register: Demo House"), true);
    // The pass that counts the pages, alone (the print dialog's wait).
    int pages = 0;
    t.start();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pages = CountPrintoutPages(printer, printout);
    }
    const double paged = t.nsecsElapsed() / 1e6;
    t.start();
    const bool ok = PrintToPdf(printout, pdf);
    const double printed = t.nsecsElapsed() / 1e6;

    std::printf("counting the printed lines:   %9.1f ms (%lld lines)\n", counted, static_cast<long long>(count));
    std::printf("counting the pages:           %9.1f ms (%d pages)\n", paged, pages);
    std::printf("printing to PDF (both passes):%9.1f ms  %s, %.1f MB of PDF\n", printed, ok ? "ok" : "FAILED",
                QFile(pdf).size() / 1e6);
    std::printf("peak memory (ru_maxrss): %.1f MB before printing, %.1f MB after\n", peakBefore, bench::PeakMb());
    return ok ? 0 : 1;
}
