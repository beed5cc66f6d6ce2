#pragma once

#include "storage/lock_file.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// The columns of a key table for a spreadsheet, in the order the export
// writes them and the import offers them.
enum class KeyColumn { Identifier, Owner, OrdinalNumber, Floor, ApartmentNumber, Note, VotingRight, None };
inline constexpr int kKeyColumnCount = 7;

// The column's heading as the export writes it.
QString KeyColumnName(KeyColumn column);

// The CSV writer puts an apostrophe before a field a spreadsheet would run as
// a formula; the import takes it off again. So that this gives back exactly
// what was exported, a field that already starts with apostrophes before such
// a text gets one more on the way out, and one less on the way in.
QString SpreadsheetSafeField(const QString &field);
QString SpreadsheetFieldValue(const QString &field);

// Every key of the list in file order, one row each, with a heading row:
// the table an import reads back into the same keys.
QByteArray KeyCsvDocument(const KeyList &keys, QChar separator);
