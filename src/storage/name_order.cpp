/*
 * Builds a collator from the regional locale that ignores case and orders digits numerically,
 * using the program's text language when the locale is C.
 */
#include "storage/name_order.h"

#include "storage/date_formats.h"
#include "texts/load_text.h"

#include <QLocale>

QCollator NameCollator()
{
    QLocale locale = DateFormats::locale();
    if (locale.language() == QLocale::C)
        locale = QLocale(TextLanguage());
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}
