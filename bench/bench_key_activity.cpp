// Timing of key activity (last use and uses per key) on a register of
// 1,000,000 lines and a lock of 300 keys, some of them renamed since the
// register was written, some never used.
//
//   bench_key_activity [lines] [keys]

#include "register/register_line.h"
#include "reports/key_activity.h"
#include "storage/date_formats.h"

#include "bench_support.h"
#include "register_lines.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int keyCount = argc > 2 ? std::atoi(argv[2]) : 300;
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));

    KeyList keys{KeyRecord{}};
    QStringList written; // the owner texts the register carries
    for (int i = 1; i <= keyCount; ++i) {
        KeyRecord k;
        k.Identifier = QString::number(0x0100000000000000LL + i, 16).toUpper().rightJustified(16, u'0');
        k.Owner = QStringLiteral("Holder %1").arg(i);
        k.OrdinalNumber = QString::number(i % 3 + 1);
        keys.append(k);
        // Every tenth key is used under its slot number, every seventh not at all.
        if (i % 7 == 0)
            continue;
        written << (i % 10 == 0 ? RegisterOwnerText(QString(), i, k.OrdinalNumber)
                                : RegisterOwnerText(k.Owner, i, k.OrdinalNumber));
    }
    QTemporaryDir dir;
    const QString registerFile = dir.filePath(QStringLiteral("bench.log"));
    if (!bench::WriteRegister(registerFile, lineCount, bench::Cycling(written))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(registerFile));
        return 1;
    }

    KeyActivityReport report;
    const double ms = bench::medianMs(5, [&] { report = ScanKeyActivity(registerFile, keys); });
    int seen = 0;
    for (const KeyActivity &a : report.keys)
        seen += a.lastUse.isValid();
    std::printf("key activity: %d lines, %d keys: %.0f ms (median of 5), %lld events, %d keys seen, peak %.0f MB\n",
                lineCount, keyCount, ms, static_cast<long long>(report.events), seen, bench::PeakMb());
    return ms < 1000 ? 0 : 2;
}
