// Register viewer and register printing on a large register: every page move,
// a move that must cross the whole file behind a filter that matches rarely,
// and the counting pass of the printout against one awk pass counting the same
// lines. Prints the figures; run it by hand.

#include "register/register_filter.h"
#include "register/register_pager.h"
#include "register/register_printout.h"
#include "register/register_reader.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"

#include "register_lines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QStringList kOwners = {"Novák 1", "Kováč 2", "Horváth", "!7!",    "Szabó 4",    "Čierna 12", "novak 3",
                             "Tóth",    "Varga 9", "Baláž 2", "Ďurica", "Kováčová 5", "Lukáč",     "!12! 3"};

// count lines as the other benchmarks write them; one key line just after the
// first tenth of the file carries the rare owner "Zriedkavý".
QString WriteRegister(const QString &path, int count)
{
    const auto cycling = bench::Cycling(kOwners);
    const bool written = bench::WriteRegister(
        path, count, [&](int i) { return i == count / 10 + 1 ? QStringLiteral("Zriedkavý 1") : cycling(i); });
    return written ? path : QString();
}

// Median milliseconds of a move made `repeat` times, each after `setup`.
double Median(const std::function<void()> &setup, const std::function<void()> &move, int repeat)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        setup();
        QElapsedTimer t;
        t.start();
        move();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct MoveTimes {
    double end, start, lineForward, halfForward, lineBack, halfBack;
};

MoveTimes TimeMoves(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    RegisterPager pager(file);
    pager.setPageSize(40);
    const int repeat = 200;
    auto atStart = [&] { pager.backward(0); };
    auto atEnd = [&] { pager.goToEnd(); };
    auto middle = [&] {
        pager.backward(0);
        pager.forward(pager.step());
    };
    MoveTimes m{};
    m.end = Median(
        atStart, [&] { pager.goToEnd(); }, repeat);
    m.start = Median(
        atEnd, [&] { pager.backward(0); }, repeat);
    m.lineForward = Median(
        middle, [&] { pager.forward(1); }, repeat);
    m.halfForward = Median(
        middle, [&] { pager.forward(pager.step()); }, repeat);
    // Backward moves from the end: the far end of a large file.
    m.lineBack = Median(
        atEnd, [&] { pager.backward(1); }, repeat);
    m.halfBack = Median(
        atEnd, [&] { pager.backward(pager.step()); }, repeat);
    return m;
}

// One forward pass over the file through the viewer's filter: every line
// split and judged, as a move across the file must do.
double FilterOnce(const QString &path, ViewerFilter filter)
{
    QElapsedTimer t;
    t.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    ForwardLineReader reader(file, 0);
    qint64 start = 0;
    QByteArrayView line;
    qint64 accepted = 0;
    while (reader.next(start, line))
        accepted += filter.accepts(line) ? 1 : 0;
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("  (filtered once: %lld line(s) accepted)\n", static_cast<long long>(accepted));
    return ms;
}

double ReadOnce(const QString &path)
{
    QElapsedTimer t;
    t.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 lines = 0;
    for (qint64 got; (got = file.read(block.data(), block.size())) > 0;)
        lines += std::count(block.constData(), block.constData() + got, '\n');
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("  (read once: %lld lines)\n", static_cast<long long>(lines));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    QTemporaryDir dir;
    std::printf("writing registers...\n");
    const QString small = WriteRegister(dir.filePath("small.log"), 1000);
    const QString large = WriteRegister(dir.filePath("large.log"), 1000000);
    std::printf("large register: %.1f MB\n", QFile(large).size() / 1e6);

    const MoveTimes s = TimeMoves(small);
    const MoveTimes l = TimeMoves(large);
    std::printf("\nmove (median ms)      1,000 lines   1,000,000 lines   ratio\n");
    const struct {
        const char *name;
        double a, b;
    } rows[] = {{"end", s.end, l.end},
                {"start", s.start, l.start},
                {"one line forward", s.lineForward, l.lineForward},
                {"half page forward", s.halfForward, l.halfForward},
                {"one line back", s.lineBack, l.lineBack},
                {"half page back", s.halfBack, l.halfBack}};
    for (const auto &r : rows)
        std::printf("%-20s %10.3f %16.3f %9.2f\n", r.name, r.a, r.b, r.b / r.a);

    // A filter that matches one line near the start: going to the end has to
    // read back over nine tenths of the file.
    {
        QFile file(large);
        file.open(QIODevice::ReadOnly);
        RegisterPager pager(file);
        pager.setPageSize(40);
        pager.filter.showSystemMessages = false;
        pager.filter.eventText = QStringLiteral("zriedkav");
        pager.filter.alternatives = EventAlternatives(pager.filter.eventText);
        QElapsedTimer t;
        t.start();
        pager.goToEnd();
        const double crossing = t.nsecsElapsed() / 1e6;
        const double once = ReadOnce(large);
        const double filtered = FilterOnce(large, pager.filter);
        std::printf("\nrare filter, go to end: %.1f ms (%lld line(s) on the page); reading the file once: %.1f ms; "
                    "one pass through the filter: %.1f ms; ratio to that pass %.2f\n",
                    crossing, static_cast<long long>(pager.page().size()), once, filtered, crossing / filtered);
    }

    // The counting pass: an interval of one year, two event texts, system lines.
    {
        QFile file(large);
        file.open(QIODevice::ReadOnly);
        PrintFilter filter;
        ReadMoment(QStringLiteral("1.3.2021 0:00"), &filter.start);
        ReadMoment(QStringLiteral("28.2.2022 23:59"), &filter.finish);
        filter.eventText = QStringLiteral("novak/kovac");
        filter.alternatives = EventAlternatives(filter.eventText);
        filter.includeSystem = true;
        QElapsedTimer t;
        t.start();
        const qint64 count = CountPrintableLines(file, filter);
        const double ours = t.nsecsElapsed() / 1e6;

        const QString script = QStringLiteral("{ split($1, d, \".\"); split($2, t, \":\");"
                                              "  m = ((d[3] * 100 + d[2]) * 100 + d[1]) * 10000 + t[1] * 100 + t[2];"
                                              "  if (m < 202103010000 || m > 202202282359) next;"
                                              "  if (substr($3, 1, 2) == \"@ \") { n++; next }"
                                              "  e = toupper($3); if (index(e, \"NOVAK\") || index(e, \"KOVAC\")) n++ }"
                                              " END { print n + 0 }");
        QProcess awk;
        t.restart();
        awk.start(QStringLiteral("awk"), {QStringLiteral("-F\t"), script, large});
        awk.waitForFinished(-1);
        const double awkMs = t.nsecsElapsed() / 1e6;
        std::printf("\ncounting pass: %.1f ms, %lld lines; awk: %.1f ms, %s lines; ratio %.2f\n", ours,
                    static_cast<long long>(count), awkMs, awk.readAllStandardOutput().trimmed().constData(),
                    ours / awkMs);
    }
    return 0;
}
