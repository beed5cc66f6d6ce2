// Timing of one save of a lock's keys with the check against another
// program's writes: the check, the copy beside the file, the replace of the
// entries in the copy, the swap into place and the read back, for a lock of
// 1,000 keys; against the plain rewrite of the file the save made before.

#include "core/clock.h"
#include "storage/atomic_file.h"
#include "storage/current_lock.h"
#include "storage/date_formats.h"
#include "storage/exchange_into_place.h"
#include "storage/file_fingerprint.h"
#include "storage/lock_file.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 14), QTime(10, 0)); }
    double monotonicSeconds() const override { return 0; }
};

KeyList makeKeys(int n)
{
    KeyList keys{KeyRecord{}};
    const QString owners[] = {QString::fromUtf8("Ďurčo Ľubomír"), QString::fromUtf8("Šťastná Žofia"),
                              QStringLiteral("Novak Peter")};
    for (int i = 1; i <= n; ++i)
        keys.append(KeyRecord{QString::number(0x0100000000000000LL + i, 16).toUpper().rightJustified(16, u'0'),
                              owners[i % 3] + u' ' + QString::number(i), QStringLiteral("poznámka"), i % 2 == 0,
                              QString::number(i), QString::number(i % 12), QString::number(i % 40)});
    return keys;
}

// The file's times an hour back, as for a lock last written long ago.
void AgeFile(const QString &file)
{
    const time_t anHourAgo = ::time(nullptr) - 3600;
    const struct timespec times[2] = {{anHourAgo, 0}, {anHourAgo, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
}

void run(int n, int runs, const QString &folder)
{
    const FixedClock clock;
    const QString file = folder + QStringLiteral("/Save %1.ZM").arg(n);
    const KeyList keys = makeKeys(n);
    if (!SaveLockFile(file, keys, clock.now())) {
        std::printf("cannot write %s\n", qPrintable(file));
        return;
    }
    bool ok = true;
    int round = 0;
    auto oneKeyChanged = [&](KeyList list) {
        list[1 + round % n].Owner = QStringLiteral("Owner %1").arg(round);
        ++round;
        return list;
    };

    // The whole save as the key list makes it: the file was written by the
    // previous save a moment ago, so the check reads and hashes it.
    CurrentLock lock;
    lock.NazovSuboruZamkov = file;
    lock.load();
    const double save = bench::medianMs(runs, [&] {
        lock.keys = oneKeyChanged(lock.keys);
        ok = lock.save(clock) && ok;
    });
    const qint64 size = lock.asRead.bytes.size();

    // The same with the file last written long ago: the check is one stat.
    const double saveAged = bench::medianMs(runs, [&] {
        AgeFile(file);
        lock.load();
        lock.keys = oneKeyChanged(lock.keys);
        ok = lock.save(clock) && ok;
    });
    const double loadOnly = bench::medianMs(runs, [&] {
        AgeFile(file);
        lock.load();
    });

    // Its steps one by one.
    AgeFile(file);
    lock.load();
    const FileFingerprint aged = lock.asRead.from;
    const QByteArray bytes = lock.asRead.bytes;
    const double checkStat = bench::medianMs(runs, [&] { ok = FileStillAsRead(aged, file) && ok; });
    FileFingerprint fresh = aged;
    fresh.readAtNs = fresh.modifiedNs; // read right after the write: the stat alone does not settle it
    const double checkRead = bench::medianMs(runs, [&] { ok = FileStillAsRead(fresh, file) && ok; });
    int error = 0;
    const double copy = bench::medianMs(runs, [&] {
        const QString prepared = CreatePreparedCopy(file, bytes, &error);
        ok = !prepared.isEmpty() && ok;
        QFile::remove(prepared);
    });
    QString prepared;
    double replace = 0;
    double swap = 0;
    double readBack = 0;
    {
        std::vector<double> r, s, b;
        for (int i = 0; i < runs; ++i) {
            prepared = CreatePreparedCopy(file, bytes, &error);
            const KeyList changed = oneKeyChanged(keys);
            r.push_back(bench::medianMs(1, [&] { ok = SaveLockFile(prepared, changed, clock.now()) && ok; }));
            s.push_back(bench::medianMs(1, [&] { ok = ExchangeIntoPlace(prepared, file).ok && ok; }));
            b.push_back(bench::medianMs(1, [&] {
                QByteArray back;
                ReadFileFingerprint(file, &back);
                ok = LoadLockBytes(back).keys.size() == n + 1 && ok;
            }));
        }
        for (auto *v : {&r, &s, &b})
            std::sort(v->begin(), v->end());
        replace = r[r.size() / 2];
        swap = s[s.size() / 2];
        readBack = b[b.size() / 2];
    }

    // One plain atomic write of the bytes a save writes: the floor a save is measured against.
    const QByteArray saved = lock.asRead.bytes;
    const double atomicWrite = bench::medianMs(runs, [&] { ok = ReplaceFileAtomically(file, saved).ok && ok; });
    lock.load();

    // The save before the check: the file rewritten in place by one atomic replace.
    const double plain =
        bench::medianMs(runs, [&] { ok = SaveLockFile(file, oneKeyChanged(keys), clock.now()) && ok; });

    // A save that meets another program's save of another key: read its
    // version, make this change on a scratch copy of the one read, merge,
    // write the merged version.
    CurrentLock other;
    other.NazovSuboruZamkov = file;
    const double merged = bench::medianMs(runs, [&] {
        lock.load();
        other.load();
        other.keys[n].Note = QStringLiteral("other %1").arg(round);
        ok = other.save(clock) && ok;
        lock.keys = oneKeyChanged(lock.keys);
        ok = lock.save(clock) && ok;
    });
    const double otherAlone = bench::medianMs(runs, [&] {
        lock.load();
        other.load();
        other.keys[n].Note = QStringLiteral("other %1").arg(round++);
        ok = other.save(clock) && ok;
    });

    std::printf("%d keys, %lld bytes%s\n", n, static_cast<long long>(size), ok ? "" : "  (ERRORS)");
    std::printf("  key save, file written a moment ago   %7.2f ms\n", save);
    std::printf("  key save, file written long ago       %7.2f ms  (without the load that ages it: %.2f ms)\n",
                saveAged - loadOnly, saveAged);
    std::printf("    check, one stat                     %7.3f ms\n", checkStat);
    std::printf("    check, stat and read and hash       %7.3f ms\n", checkRead);
    std::printf("    copy beside the file                %7.2f ms\n", copy);
    std::printf("    replace the entries in the copy     %7.2f ms\n", replace);
    std::printf("    swap into place                     %7.2f ms\n", swap);
    std::printf("    read back and parse                 %7.2f ms\n", readBack);
    std::printf("  plain rewrite without the check       %7.2f ms\n", plain);
    std::printf("  plain atomic write of the same bytes  %7.2f ms  (key save / this: %.1fx)\n", atomicWrite,
                save / atomicWrite);
    std::printf("  save merging another program's save  %7.2f ms  (its own save excluded: %.2f ms)\n",
                merged - otherAlone, merged);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // On the disk of the build, not in memory, so the syncs cost what they
    // cost; or in the folder given with --folder (a share, tmpfs).
    QString base = QCoreApplication::applicationDirPath();
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("bench_lock_save [--folder DIR] [--runs N]\n"
                    "  times one save of a 1,000-key lock with the check and merge, and its steps,\n"
                    "  against one plain atomic write of the same bytes, in DIR (default: beside the program)\n");
        return 0;
    }
    int runs = 41;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--folder")
            base = args[i + 1];
        else if (args[i] == u"--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir(base + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    run(1000, runs, dir.path());
    return 0;
}
