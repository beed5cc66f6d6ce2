#pragma once

#include "keys/key_csv_export.h"
#include "storage/csv_reading.h"
#include "storage/lock_file.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Keys from a spreadsheet's table: each file column mapped to a key field,
// each row checked on its own, and only the rows that pass go into the lock.

// For each column of the file, the key field it fills (None: left out).
using KeyColumnMapping = QVector<KeyColumn>;

// The fields the headings name (English or Slovak, any case, with or without
// diacritics); each field is taken from the first column that names it.
KeyColumnMapping GuessKeyColumns(const QStringList &header);
// Whether the first row holds headings rather than a key: some heading names
// a field and no cell holds a valid identifier.
bool LooksLikeHeader(const QStringList &row);
// The order of the export, for a file without headings.
KeyColumnMapping DefaultKeyColumns(int columns);

struct KeyImportRow {
    enum class Status { New, Update, Unchanged, Error };
    int record = 0; // the row's number in the file, the heading row being 1
    QStringList fields;
    KeyRecord key; // as the row gives it (fields the file does not map left empty)
    Status status = Status::Error;
    QString reason;   // why the row is left out, or what was made of it
    int existing = 0; // position of the key with this identifier on the lock
};

struct KeyImportPreview {
    QVector<KeyImportRow> rows;
    KeyColumnMapping mapping;
    int columns = 0; // fields of the heading row (or of the widest row without one)
    int newCount = 0;
    int updateCount = 0;
    int unchangedCount = 0;
    int errorCount = 0;
    // Why nothing at all can be imported (no rows, no identifier column); empty otherwise.
    QString problem;
};

// Longest texts a field may hold: the lock file's values are read back with
// at most 254 characters, and the owner shares its entry with the identifier.
inline constexpr int kMaxOwnerLength = 254 - 17;
inline constexpr int kMaxFieldLength = 254;

KeyImportPreview PreviewKeyImport(const CsvTable &table, bool hasHeader, const KeyColumnMapping &mapping,
                                  const KeyList &keys);

// The keys after the import: the new rows appended in file order and, with
// updateExisting, the mapped fields of the update rows written over the
// key's; fields the file does not map are kept.
KeyList ApplyKeyImport(const KeyList &keys, const KeyImportPreview &preview, bool updateExisting);

// The texts shown for the file's encoding and separator.
QString CsvEncodingName(CsvEncoding encoding);
QString CsvSeparatorName(QChar separator);
