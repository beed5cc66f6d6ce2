#pragma once

#include "register/printout.h"
#include "storage/lock_file.h"
#include "texts/load_text.h"

#include <QString>
#include <QStringList>
#include <functional>

// The key list of a lock as a report: the lock's data, then the keys sorted by
// owner, each with its row number and its position in the lock. The columns
// are as wide as their headings in the text table, so the layout follows the
// language of the build. Printing and the text export share these lines.

// The text of a number; LoadText in the program, either table in tests.
using TextSource = std::function<QString(int)>;

struct KeyTableColumns {
    QStringList headings; // six, column 3 filled to its width
    QList<int> widths;
};
KeyTableColumns KeyTableColumnsFor(bool withIdentifiers, const TextSource &text = LoadText);

// One row's six cells, each exactly as wide as its column.
using KeyTableRow = QStringList;
QList<KeyTableRow> KeyTableRows(const KeyList &keys, const KeyTableColumns &columns, bool withIdentifiers);

// The nine lines of the lock's data: label filled or cut to 30 characters,
// then the value from the lock file (the number of keys from keys).
QStringList LockDataBlock(const QString &lockFile, int keyCount, const TextSource &text = LoadText);

// Print form: " o.n. Index ... " headings and " 1. 2. ..." rows, each part
// followed by a blank.
QString PrintedHeadingLine(const KeyTableColumns &columns);
QString PrintedRowLine(const KeyTableRow &row);

// The whole printout of a lock's key list.
Printout KeyListPrintout(const QString &lockFile, const KeyList &keys, bool withIdentifiers,
                         const TextSource &text = LoadText);

// The text export: lines separated by TAB columns, every line ended by CR LF.
QString KeyListExportText(const QString &lockFile, const KeyList &keys, const TextSource &text = LoadText);
