// Register files that are huge, torn or hostile: the download's processing
// after the read-out on a register of 1,000,000 lines whose last line is cut,
// the reading of the newest moment on files of growing size, and the viewer's
// moves on a file of one endless line and on one with a line of 50 MB.
#include "register/register_append.h"
#include "register/register_file.h"
#include "register/register_pager.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "transfers/register_download.h"

#include "bench_support.h"
#include "sim/lock_unit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// `lines` ordinary lines, then a line of `longLine` bytes when not 0, then
// `tail`.
bool writeRegister(const QString &path, qint64 lines, const QByteArray &tail, qint64 longLine = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    const QByteArray line = "1.1.2020\t7:00\tOwner 3 3\r\n";
    for (int i = 0; i < 10000; ++i)
        block += line;
    for (qint64 i = 0; i < lines; i += 10000)
        f.write(block);
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 left = longLine; left > 0; left -= chunk.size())
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    if (longLine > 0)
        f.write("\r\n");
    f.write(tail);
    // On the disk before the clock starts: the append's own flush is timed,
    // not the writing of the file it appends to.
    return f.flush() && ::fsync(f.handle()) == 0;
}

// A file of `size` bytes with no line end at all (sparse: zero bytes).
bool writeEndless(const QString &path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size);
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The slowest of the viewer's moves, each the median of a few runs.
double slowestMoveMs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    RegisterPager pager(file);
    pager.setPageSize(40);
    double slowest = 0;
    const std::function<void()> moves[] = {
        [&] { pager.goToEnd(); },   [&] { pager.backward(pager.step()); },
        [&] { pager.backward(0); }, [&] { pager.forward(pager.step()); },
        [&] { pager.refill(); },
    };
    for (const auto &move : moves) {
        const double ms = bench::medianMs(9, move);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  move %.3f ms\n", ms);
        slowest = std::max(slowest, ms);
    }
    return slowest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    QTemporaryDir dir;

    // A full ring read out, as the download has it after its checks.
    sim::LockUnit unit;
    unit.setName("Bench 1");
    unit.setCounter(20000);
    for (int i = 0; i < sim::LockUnit::RegisterRecords + 700; ++i)
        unit.recordEvent(i % 8, 20000 - (sim::LockUnit::RegisterRecords + 700 - i) * 3, 0);
    const QByteArray bytes = unit.registerImage();
    QString readOut;
    for (int i = 0; i < bytes.size(); i += 16)
        readOut += QString::fromLatin1(bytes.mid(i, 16).toHex().toUpper()) + "\r\n";
    PmHeader header;
    const std::optional<RegisterImage> image = RegisterDownload::CheckReadOut(readOut, header);
    if (!image)
        return 1;
    KeyList keys{KeyRecord{}};
    for (int i = 1; i <= 8; ++i)
        keys.append(KeyRecord{QStringLiteral("01112C1B0A00004E"),
                              QStringLiteral("Owner %1").arg(i),
                              {},
                              false,
                              QString::number(i),
                              {},
                              {}});

    // On the disk the flush waits for the device; in memory (/dev/shm) the
    // processing itself is what is timed.
    QTemporaryDir inMemory(QStringLiteral("/dev/shm/zor-bench-XXXXXX"));
    for (const QTemporaryDir *folder : {&dir, &inMemory}) {
        if (!folder->isValid())
            continue;
        const QString file = folder->filePath("Bench 1.log");
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            if (!writeRegister(file, 1'000'000, "1.1.2020\t7:0"))
                return 1;
            QElapsedTimer t;
            t.start();
            const QDateTime now = QDateTime::currentDateTime();
            const RegisterStoreResult r =
                StoreDownloadedRegister(*image, false, keys, DateParts::fromDateTime(now), now, file);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // Two lines about the download, one about the events the full
            // ring lost since 2020, and the ring.
            if (!r.ok || r.linesWritten != 3 + 2540) {
                std::fprintf(stderr, "processing failed: %s\n", qPrintable(r.error));
                return 1;
            }
            best = std::min(best, ms);
        }
        std::printf("processing 2540 records, 1,000,000-line register with a torn tail, %s: %.2f ms "
                    "(best of 5, target < 20 ms)\n",
                    folder == &dir ? "on the disk, fsync included" : "in memory", best);
        QFile::remove(file);
    }
    const QString registerFile = dir.filePath("Bench 1.log");

    // The newest moment: the tail only, whatever the size.
    for (const qint64 lines : {qint64(10'000), qint64(1'000'000), qint64(4'000'000)}) {
        if (!writeRegister(registerFile, lines, "1.1.2020\t7:0"))
            return 1;
        const double ms = bench::medianMs(21, [&] { NewestStoredMoment(registerFile); });
        std::printf("newest moment, register of %lld lines (%lld MB): %.3f ms\n", static_cast<long long>(lines),
                    static_cast<long long>(QFile(registerFile).size() >> 20), ms);
    }
    const QString endless = dir.filePath("endless.log");
    if (!writeEndless(endless, 400LL << 20))
        return 1;
    std::printf("newest moment, 400 MB without a line end: %.3f ms\n",
                bench::medianMs(21, [&] { NewestStoredMoment(endless); }));

    // The viewer.
    std::printf("viewer, 400 MB without a line end: slowest move %.3f ms (target < 5 ms)\n", slowestMoveMs(endless));
    const QString longLine = dir.filePath("long.log");
    if (!writeRegister(longLine, 100'000, "13.12.2026\t8:05\tAnn\r\n", 50 << 20))
        return 1;
    std::printf("viewer, 100,000 lines and one of 50 MB: slowest move %.3f ms (target < 5 ms)\n",
                slowestMoveMs(longLine));
    std::printf("peak memory: %ld MB\n", peakMegabytes());
    return 0;
}
