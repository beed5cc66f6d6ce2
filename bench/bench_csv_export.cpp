// The register's CSV export on 1,000,000 lines: its time against reading the
// file once (raw, and line by line with every line parsed as the export does),
// and the process's peak memory before and after. With "--whole" it then also
// builds the same document in memory, for comparison. Run it by hand.

#include "register/register_export.h"
#include "register/register_filter.h"
#include "register/register_line.h"
#include "register/register_reader.h"
#include "storage/csv_file.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"

#include "register_lines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Owner texts repeated in turn through the generated register; some carry commas, the export's ';'
// separator and non-ASCII letters, so quoting and text encoding are part of the measured work.
const QStringList kOwners = {"Novák 1", "Kováč, Ján 2", "Horváth", "!7!",    "Szabó 4",    "Čierna 12", "novak 3",
                             "Tóth",    "Varga; 9",     "Baláž 2", "Ďurica", "Kováčová 5", "Lukáč",     "!12! 3"};

// Reads the time without restarting the timer, so each measurement calls t.start() first; for
// example, 2,500,000 ns gives 2.5 ms.
double Ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Fixed before any line is written or parsed, so every run formats dates through DateFormats
    // with the same locale.
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // Only the first argument is checked; "--whole" in any later position is ignored.
    const bool whole = argc > 1 && std::strcmp(argv[1], "--whole") == 0;
    QTemporaryDir dir;
    const QString log = dir.filePath("large.log");
    if (!bench::WriteRegister(log, 1000000, bench::Cycling(kOwners))) {
        std::fprintf(stderr, "cannot write the register\n");
        return 1;
    }
    std::printf("register: 1,000,000 lines, %.1f MB\n", QFile(log).size() / 1e6);
    // This one handle is shared by the parsed read, the streamed export and the whole-document
    // build; the result of open is not checked.
    QFile file(log);
    file.open(QIODevice::ReadOnly);

    QElapsedTimer t;
    t.start();
    {
        QFile raw(log);
        raw.open(QIODevice::ReadOnly);
        // 1 MiB buffer left uninitialised, because each read overwrites it and only the first
        // `got` bytes are counted.
        QByteArray block(1 << 20, Qt::Uninitialized);
        qint64 lines = 0;
        // The loop stops at end of file (0) or on a read error (-1).
        for (qint64 got; (got = raw.read(block.data(), block.size())) > 0;)
            lines += std::count(block.constData(), block.constData() + got, '\n');
        std::printf("  (%lld lines)\n", static_cast<long long>(lines));
    }
    const double rawRead = Ms(t);

    t.start();
    {
        ViewerFilter filter;
        qint64 chars = 0;
        // Summing the event lengths and printing the total gives the parse a result that is used.
        ForEachAcceptedLine(file, filter, [&chars](qint64 start, QByteArrayView line) {
            chars += ParseRegisterBytes(start + 1, line).Event.size();
        });
        std::printf("  (%lld characters of events)\n", static_cast<long long>(chars));
    }
    const double parsedRead = Ms(t);

    // Peak resident size only grows, so this already includes both reads and the later figure is
    // never smaller.
    const double peakBefore = bench::PeakMb();
    const QString out = dir.filePath("out.csv");
    t.start();
    QString failure;
    const bool ok = WriteRegisterCsv(file, ViewerFilter(), false, out, u';', &failure);
    const double exported = Ms(t);
    const double peakAfter = bench::PeakMb();
    std::printf("\nreading the file once, raw:              %8.1f ms\n", rawRead);
    std::printf("reading the file once, lines parsed:     %8.1f ms\n", parsedRead);
    std::printf("streamed CSV export (synced, renamed):   %8.1f ms  %s, %.1f MB written\n", exported,
                ok ? "ok" : qPrintable(failure), QFile(out).size() / 1e6);
    std::printf("  ratio to the parsed read: %.2f, to the raw read: %.2f\n", exported / parsedRead, exported / rawRead);
    std::printf("peak memory (ru_maxrss): %.1f MB before the export, %.1f MB after\n", peakBefore, peakAfter);

    if (whole) {
        t.start();
        // Writes to the same out path, replacing the streamed export's file; the peak printed
        // afterwards covers the whole process.
        const QByteArray document =
            CsvDocument(RegisterCsvHeader(), RegisterCsvRows(file, ViewerFilter(), false), u';');
        WriteCsvFile(out, document, &failure);
        std::printf("\nwhole document in memory: %.1f ms, peak memory %.1f MB\n", Ms(t), bench::PeakMb());
    }
    // The exit code depends only on the streamed export.
    return ok ? 0 : 1;
}
