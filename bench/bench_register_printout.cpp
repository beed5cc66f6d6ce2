// The register printout of a large register printed to a PDF file: the time
// of counting and printing, and the process's peak memory (ru_maxrss) before
// and after. The number of lines is the first argument (1,000,000 if none).
// Run it by hand.

#include "register/gui_print.h"
#include "register/register_filter.h"
#include "register/register_printout.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"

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
#include <sys/resource.h>

namespace {

const char *const kOwners[] = {"Novák 1", "Kováč, Ján 2", "Horváth", "!7!", "Szabó 4", "Čierna 12", "novak 3",
                               "Tóth", "Varga 9", "Baláž 2", "Ďurica", "Kováčová 5", "Lukáč", "!12! 3"};

// count lines, one every three minutes, every 500th a system line.
bool WriteRegister(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    QDateTime when(QDate(2020, 1, 1), QTime(6, 0));
    for (int i = 0; i < count; ++i) {
        QString line = DateFormats::formatShortDate(when.date()) + '\t' + DateFormats::formatShortTime(when.time()) +
                       '\t';
        line += (i % 500 == 0) ? QStringLiteral("@ Time of data download")
                               : QString::fromUtf8(kOwners[i % std::size(kOwners)]) + '\t' + QString::number(i % 4);
        out += Windows1250::encode(line) + "\r\n";
        when = when.addSecs(180);
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    return true;
}

double PeakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    QTemporaryDir dir;
    const QString log = dir.filePath("large.log");
    if (!WriteRegister(log, lines))
        return 1;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    std::printf("register: %d lines, %.1f MB\n", lines, file.size() / 1e6);

    PrintFilter filter;
    filter.start = MomentOf(QDate(2000, 1, 1), QTime(0, 0));
    filter.finish = MomentOf(QDate(2100, 1, 1), QTime(0, 0));
    filter.includeSystem = true;
    const double peakBefore = PeakMb();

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
    std::printf("peak memory (ru_maxrss): %.1f MB before printing, %.1f MB after\n", peakBefore, PeakMb());
    return ok ? 0 : 1;
}
