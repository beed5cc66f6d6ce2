/*
 * Turns a key list into CSV bytes for a spreadsheet. It writes a heading row from the column
 * names, then one row per key from position 1 on. Each field goes through the apostrophe guard, so
 * the import can take exactly that apostrophe off again. The headings and the voting right's
 * yes/no words come from the text table.
 */
#include "keys/key_csv_export.h"

#include "storage/csv_file.h"
#include "texts/load_text.h"

QString KeyColumnName(KeyColumn column)
{
    // Headings are texts 4820 to 4826 in enum order; None has no heading and gives an empty
    // string.
    return column == KeyColumn::None ? QString() : LoadText(4820 + int(column));
}

namespace {

// Whether the text, without the apostrophes in front of it, is one the CSV
// writer puts an apostrophe before.
bool guardedBehindApostrophes(const QString &field)
{
    qsizetype i = 0;
    // i counts the leading apostrophes. A field with none is never treated as guarded, because
    // only the writer's own guard needs an extra apostrophe to survive the round trip.
    while (i < field.size() && field[i] == u'\'')
        ++i;
    return i > 0 && CsvNeedsFormulaGuard(field.sliced(i).toLatin1());
}

} // namespace

QString SpreadsheetSafeField(const QString &field)
{
    return guardedBehindApostrophes(field) ? u'\'' + field : field;
}

QString SpreadsheetFieldValue(const QString &field)
{
    return guardedBehindApostrophes(field) ? field.sliced(1) : field;
}

QByteArray KeyCsvDocument(const KeyList &keys, QChar separator)
{
    QStringList header;
    for (int c = 0; c < kKeyColumnCount; ++c)
        header << KeyColumnName(KeyColumn(c));
    QList<QStringList> rows;
    rows.reserve(keys.size());
    // Position 0 of a KeyList holds no key and is skipped.
    for (qsizetype i = 1; i < keys.size(); ++i) {
        const KeyRecord &key = keys[i];
        QStringList row = {key.Identifier.trimmed(),
                           key.Owner,
                           key.OrdinalNumber,
                           key.Floor,
                           key.ApartmentNumber,
                           key.Note,
                           LoadText(key.VotingRight ? 4827 : 4828)};
        for (QString &field : row)
            field = SpreadsheetSafeField(field);
        rows << row;
    }
    return CsvDocument(header, rows, separator);
}
