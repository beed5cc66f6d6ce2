/*
 * Lets the operator pick a file and a separator; the filter matching the locale's separator is
 * preselected.
 */
#include "storage/csv_save_dialog.h"

#include "storage/csv_file.h"
#include "storage/date_formats.h"
#include "texts/load_text.h"

QString AskCsvSavePath(Prompter &prompter, const QString &initialName, QChar *separator)
{
    const QString patterns = QStringLiteral(" (*.csv)");
    const QStringList filters = {LoadText(4600) + patterns, LoadText(4601) + patterns};
    int chosen = CsvSeparatorFor(DateFormats::locale()) == u';' ? 0 : 1;
    const QString path = prompter.saveFileChoosing(initialName, filters, &chosen);
    *separator = chosen == 0 ? QChar(u';') : QChar(u',');
    return path;
}
