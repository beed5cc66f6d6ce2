// Keys from a spreadsheet's table: whatever the file holds, no key whose
// identifier fails its check is ever taken into the lock, and rows are left
// out only with a reason.
#include "fuzz_target.h"
#include "keys/key_csv_import.h"
#include "storage/key_identifier.h"

ZOR_FUZZ_TARGET(key_import)
{
    const CsvTable table = ReadCsvTable(FuzzBytes(data, size));
    KeyList keys{KeyRecord{}};
    KeyRecord existing;
    existing.Identifier = QStringLiteral("0100000000000000").left(14) + QStringLiteral("3E");
    keys.append(existing);
    for (const bool header : {true, false}) {
        const KeyColumnMapping mapping =
            header && !table.rows.isEmpty() ? GuessKeyColumns(table.rows.front()) : DefaultKeyColumns(kKeyColumnCount);
        const KeyImportPreview preview = PreviewKeyImport(table, header, mapping, keys);
        for (const KeyImportRow &row : preview.rows) {
            if (row.status == KeyImportRow::Status::Error)
                FUZZ_CHECK(!row.reason.isEmpty());
            else
                FUZZ_CHECK(KeyIdentifierProblem(row.key.Identifier) == 0);
        }
        const KeyList imported = ApplyKeyImport(keys, preview, true);
        for (qsizetype i = keys.size(); i < imported.size(); ++i)
            FUZZ_CHECK(KeyIdentifierProblem(imported[i].Identifier) == 0);
    }
}
