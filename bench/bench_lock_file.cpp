// Timing of loading and saving a lock file, against the least any rewrite or
// read of the same file costs: writing its bytes once by the same atomic
// replace, reading them once, and one profile read (which parses the file).

#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Returns n + 1 records: an empty record first, then n keys. Each key id is 16 upper-case hex
// digits, so i = 1 gives "0100000000000001". Owners cycle through three names with letters outside
// Latin-1, and the fourth field is true only for even i.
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

// The file is saved once, before any timing, so that the raw write and the raw read handle exactly
// the bytes a save produces. Every failure in the timed loops clears ok, and the report then adds
// "(ERRORS)".
void run(int n, int runs, const QString &folder)
{
    const QString file = folder + QStringLiteral("/bench %1.ZM").arg(n);
    const KeyList keys = makeKeys(n);
    const QDateTime now(QDate(2026, 3, 14), QTime(10, 0));
    // If this first save fails, nothing is timed for this n.
    if (!SaveLockFile(file, keys, now)) {
        std::printf("cannot write %s\n", qPrintable(file));
        return;
    }
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    in.close();

    bool ok = true;
    const double save = bench::medianMs(runs, [&] { ok = SaveLockFile(file, keys, now) && ok; });
    // The check expects n + 1 keys because makeKeys puts an empty record at the front.
    const double load = bench::medianMs(runs, [&] { ok = LoadLockFile(file).keys.size() == n + 1 && ok; });
    // QSaveFile writes to a temporary file, and commit() then replaces the target. This is the
    // same atomic replace a save pays for, without building the content.
    const double rawWrite = bench::medianMs(runs, [&] {
        QSaveFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        ok = out.commit() && ok;
    });
    const double rawRead = bench::medianMs(runs, [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        ok = f.readAll().size() == bytes.size() && ok;
    });
    // Reads a single key, but the profile read parses the whole file, so this is the floor for a
    // load.
    const double oneRead = bench::medianMs(runs, [&] {
        ok = !IniRead(QString::fromLatin1(kLockSection), QStringLiteral("PocetKlucov"), file).isEmpty() && ok;
    });

    std::printf("%6d keys, %7lld bytes%s\n", n, static_cast<long long>(bytes.size()), ok ? "" : "  (ERRORS)");
    std::printf("  save       %8.2f ms   atomic write of the same bytes %8.2f ms   ratio %5.2f\n", save, rawWrite,
                save / rawWrite);
    std::printf("  load       %8.2f ms   one profile read (one parse)   %8.2f ms   ratio %5.2f\n", load, oneRead,
                load / oneRead);
    std::printf("                         reading the bytes only         %8.2f ms   ratio %5.2f\n", rawRead,
                load / rawRead);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The locale is set before any save, so that dates are written in the format the storage code
    // expects.
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // On the disk of the build, not in memory, so the atomic replace costs what it costs.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    run(1000, 21, dir.path());
    run(10000, 5, dir.path());
    return 0;
}
