// Register download: a full ring (2540 records, wrapped) read straight from
// zor-sim over a pseudo-terminal with the output paced at 9600 bit/s, from the
// button to the dialog closing, against the time the exchange needs on the
// wire; then the processing after the read-out alone, appending to register
// files of growing size.
#include "core/app_context.h"
#include "register/register_append.h"
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "transfers/gui_register_download.h"
#include "transfers/register_download.h"

#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

void fillRing(sim::LockUnit &lock)
{
    lock.setCounter(20000);
    for (int i = 0; i < sim::LockUnit::RegisterRecords + 700; ++i)
        lock.recordEvent(i % 8, 20000 - (sim::LockUnit::RegisterRecords + 700 - i) * 3, 0);
}

QString makeLock(const QString &dir, KeyList &keys)
{
    const QString lockFile = dir + "/Bench 1.ZM";
    keys = KeyList{KeyRecord{}};
    for (int i = 1; i <= 8; ++i)
        keys.append(KeyRecord{QStringLiteral("01112C1B0A00004E"),
                              QStringLiteral("Owner %1").arg(i),
                              {},
                              false,
                              QString::number(i),
                              {},
                              {}});
    SaveLockFile(lockFile, keys, QDateTime::currentDateTime());
    IniWrite(kLockSection, "Popis", "Bench 1", lockFile);
    return lockFile;
}

double directDownload(const QString &dir)
{
    sim::SimLine line;
    line.lock().setName("Bench 1");
    fillRing(line.lock());
    line.setPaced(true);
    bench::PtySim device(line, 5);
    if (!device.start())
        return -1;

    SystemClock clock;
    bench::SilentPrompter prompter(Prompter::Answer::No);
    ReceiveDispatcher link(clock);
    link.setPort(device.port());
    LinkPoller poller(link);
    AppContext ctx;
    ctx.AppDir = dir + "/";
    ctx.prompter = &prompter;
    ctx.clock = &clock;
    ctx.dispatcher = &link;
    ctx.yield = MakeEventLoopYield();
    CurrentLock lock;
    lock.NazovSuboruZamkov = makeLock(dir, lock.keys);

    QElapsedTimer t;
    t.start();
    const bool ok = DownloadRegister(ctx, lock, false, RegisterDownloadWindows{});
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    device.stop();
    if (!ok || prompter.asked) {
        std::fprintf(stderr, "the download failed\n");
        return -1;
    }
    return seconds;
}

bool writeLines(const QString &path, qint64 lines)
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
    // On the disk before the clock starts: the append flushes its own lines
    // to the disk, and only those are to be timed.
    return f.flush() && ::fsync(f.handle()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    QTemporaryDir dir;

    // The wire: every "@D" line, the short commands and replies, 10 bits a
    // character at 9600 bit/s, and the fixed second of "@S".
    const int wireChars = RegisterDownload::DirectReplyLength + 6 /*@T=2*/ + 4 /*OK*/ + 4 /*@S*/ + 4 /*@D*/;
    const double wire = wireChars * 10.0 / 9600.0 + 1.0;
    const double wall = directDownload(dir.path());
    if (wall < 0)
        return 1;
    std::printf("direct download, paced: wall %.3f s, wire %.3f s, ratio %.4f (target <= 1.01)\n", wall, wire,
                wall / wire);

    // Processing alone: checks, decoding, reconstruction, appending.
    sim::LockUnit unit;
    unit.setName("Bench 1");
    for (int i = 0; i < 8; ++i)
        unit.addKey("01112C1B0A00004E");
    fillRing(unit);
    const QByteArray image = unit.registerImage();
    QString readOut;
    for (int i = 0; i < image.size(); i += 16)
        readOut += QString::fromLatin1(image.mid(i, 16).toHex().toUpper()) + "\r\n";
    KeyList keys;
    const QString lockFile = makeLock(dir.path(), keys);
    const QString registerFile = RegisterFileName(lockFile);
    for (const qint64 existing : {qint64(0), qint64(100000), qint64(1000000)}) {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            if (!writeLines(registerFile, existing))
                return 1;
            QElapsedTimer t;
            t.start();
            PmHeader header;
            const std::optional<RegisterImage> checked = RegisterDownload::CheckReadOut(readOut, header);
            const QDateTime now = QDateTime::currentDateTime();
            const RegisterStoreResult r =
                StoreDownloadedRegister(*checked, false, keys, DateParts::fromDateTime(now), now, registerFile);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // A register of older lines also gets the line about the events
            // the full ring lost since then.
            if (!r.ok || r.linesWritten != 2 + 2540 + (existing > 0 ? 1 : 0)) {
                std::fprintf(stderr, "processing failed\n");
                return 1;
            }
            best = std::min(best, ms);
        }
        std::printf("processing 2540 records, register file of %lld lines: %.2f ms (best of 5, target < 20 ms)\n",
                    static_cast<long long>(existing), best);
    }
    return 0;
}
