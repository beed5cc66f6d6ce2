// Timing of the key search over a large database (2,000 locks in 100 nested
// groups, 300 keys each, about 60 MB) against `grep -rli <identifier>` over
// the same tree, both with the files in the page cache. Also checks that the
// walk that skips files without the identifier gives the same lines as the
// walk that parses every lock file, and measures the longest stretch between
// two moments the window could have run.
//
// Usage: bench_key_search [folder]   (a temporary folder when none is given;
// a given folder is filled once and reused)

#include "database/key_search.h"
#include "sim/sim_util.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kChains = 10;        // top-level groups
constexpr int kDepth = 10;         // groups nested in each: 100 groups in all
constexpr int kLocksPerGroup = 20; // 2,000 locks
constexpr int kKeysPerLock = 300;

// Processor time (user and system) of this process or of its finished
// children: on a machine shared with other work the wall clock says little.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The key every tenth lock of the deepest groups holds; all others are unique.
const QByteArray kWanted = sim::makeKeyId(0x01, 0xFEEDBEEF);

QByteArray lockFile(int lockNumber, bool holdsWanted)
{
    QByteArray out = "[Inicializacia]\r\nPopis=Lock " + QByteArray::number(lockNumber) +
                     "\r\nPocetKlucov=" + QByteArray::number(kKeysPerLock) +
                     "\r\nVerziaSuboru=Zamok v3.0\r\nHlasovaciMod=FALSE\r\n";
    for (int i = 1; i <= kKeysPerLock; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray id = holdsWanted && i == 150 ? kWanted : sim::makeKeyId(0x01, quint64(lockNumber) * 1000 + i);
        // Owners in Windows-1250, as the Slovak build writes them.
        out += n + "=" + id + " \x8euvorov\xe1 M\xe1ria " + n + "\r\n_P" + n + "=pozn\xe1mka\r\n_H" + n +
               "=TRUE\r\n_PCK" + n + "=" + n + "\r\n_PO" + n + "=" + QByteArray::number(i % 12) + "\r\n_CB" + n + "=" +
               QByteArray::number(i % 40) + "\r\n";
    }
    return out;
}

bool makeDatabase(const QString &root)
{
    if (QFileInfo::exists(root + QStringLiteral("/ready")))
        return true;
    int lockNumber = 0;
    for (int chain = 0; chain < kChains; ++chain) {
        QString folder = root + QStringLiteral("/Block %1").arg(chain);
        for (int depth = 0; depth < kDepth; ++depth) {
            if (depth > 0)
                folder += QStringLiteral("/Entrance %1").arg(depth);
            if (!QDir().mkpath(folder))
                return false;
            for (int l = 0; l < kLocksPerGroup; ++l) {
                ++lockNumber;
                QFile f(folder + QStringLiteral("/Door %1.ZM").arg(l));
                if (!f.open(QIODevice::WriteOnly))
                    return false;
                f.write(lockFile(lockNumber, depth == kDepth - 1 && l % 10 == 0));
            }
        }
    }
    QFile ready(root + QStringLiteral("/ready"));
    return ready.open(QIODevice::WriteOnly);
}

QStringList search(const QString &root, const KeySearchOptions &options, double *longestGapMs = nullptr)
{
    QStringList lines;
    KeySearchHooks hooks;
    hooks.found = [&](const QString &line, const QString &) { lines << line; };
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    hooks.keepGoing = [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        gap.restart();
        return true;
    };
    SearchDatabase(root, QString::fromLatin1(kWanted), hooks, options);
    if (longestGapMs)
        *longestGapMs = longest;
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/bench-key-search-XXXXXX"));
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    if (!makeDatabase(root)) {
        std::fprintf(stderr, "cannot build the database under %s\n", qPrintable(root));
        return 1;
    }

    auto grep = [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("grep"), {QStringLiteral("-rli"), QString::fromLatin1(kWanted), root});
        p.waitForFinished(-1);
    };
    grep(); // into the page cache

    KeySearchOptions plain;
    plain.skipFilesWithoutIdentifier = false;
    double gapMs = 0;
    const QStringList fast = search(root, {}, &gapMs);
    const QStringList reference = search(root, plain);
    if (fast != reference || fast.size() != kChains * 2) {
        std::fprintf(stderr, "result lines differ: %lld against %lld\n", qlonglong(fast.size()),
                     qlonglong(reference.size()));
        return 1;
    }

    const int runs = 7;
    const double grepCpu0 = cpuMs(RUSAGE_CHILDREN);
    const double grepMs = bench::medianMs(runs, grep);
    const double grepCpu = (cpuMs(RUSAGE_CHILDREN) - grepCpu0) / runs;
    const double searchCpu0 = cpuMs(RUSAGE_SELF);
    const double searchMs = bench::medianMs(runs, [&] { search(root, {}); });
    const double searchCpu = (cpuMs(RUSAGE_SELF) - searchCpu0) / runs;
    const double plainMs = bench::medianMs(3, [&] { search(root, plain); });
    std::printf("database: %d locks in %d groups, %d keys each; %lld result lines\n", kChains * kDepth * kLocksPerGroup,
                kChains * kDepth, kKeysPerLock, qlonglong(fast.size()));
    std::printf("                     wall (median)   processor time (mean)\n");
    std::printf("grep -rli            %8.1f ms     %8.1f ms\n", grepMs, grepCpu);
    std::printf("key search           %8.1f ms     %8.1f ms  (%.2f x grep wall, %.2f x grep processor)\n", searchMs,
                searchCpu, searchMs / grepMs, searchCpu / grepCpu);
    std::printf("parsing every file   %8.1f ms  (%.2f x grep)\n", plainMs, plainMs / grepMs);
    std::printf("longest stretch without the window running: %.2f ms\n", gapMs);
    return searchCpu <= 2 * grepCpu || searchMs <= 2 * grepMs ? 0 : 2;
}
