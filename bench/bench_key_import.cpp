// Timing of a key import from a spreadsheet's table of 10,000 rows into a lock
// of 1,000 keys: reading the file, the preview with every row checked, and
// the keys after the import (the lock file's save is timed by bench_lock_save).
//
//   bench_key_import [rows]

#include "keys/key_csv_import.h"
#include "sim/sim_util.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 10000;

    KeyList keys{KeyRecord{}};
    for (int i = 0; i < 1000; ++i) {
        KeyRecord k;
        k.Identifier = QString::fromLatin1(sim::makeKeyId(0x01, std::uint64_t(i)));
        k.Owner = QStringLiteral("Tenant %1").arg(i);
        keys.append(k);
    }
    // A tenth of the rows are keys already on the lock, every hundredth has a bad CRC.
    QByteArray bytes = "\xEF\xBB\xBFIdentifier;Holder;Ordinal number;Floor;Apartment;Note;Voting right\r\n";
    for (int i = 0; i < rowCount; ++i) {
        QByteArray id = sim::makeKeyId(0x01, std::uint64_t(i % 10 == 0 ? i / 10 : 5000 + i));
        if (i % 100 == 1)
            id[15] = id[15] == '0' ? '1' : '0';
        bytes += id + ";\"N\xC3\xA1jomn\xC3\xADk; " + QByteArray::number(i) + "\";1;" + QByteArray::number(i % 12) +
                 ";" + QByteArray::number(i) + ";;yes\r\n";
    }

    KeyImportPreview preview;
    KeyList imported;
    const double ms = bench::medianMs(5, [&] {
        const CsvTable table = ReadCsvTable(bytes);
        preview = PreviewKeyImport(table, true, GuessKeyColumns(table.rows.front()), keys);
        imported = ApplyKeyImport(keys, preview, true);
    });
    std::printf("key import: %d rows (%.1f MB) into 1000 keys: %.0f ms (median of 5); %d new, %d updates, %d errors, "
                "%lld keys after\n",
                rowCount, bytes.size() / 1e6, ms, preview.newCount, preview.updateCount, preview.errorCount,
                static_cast<long long>(imported.size() - 1));
    return ms < 1000 ? 0 : 2;
}
