/*
 * Finds a number's text by binary search in a table sorted by number; a number the table lacks
 * gives an empty QString.
 */
#include "texts/load_text.h"

#include <algorithm>

QString LookUpText(std::span<const TextEntry> table, int number)
{
    const auto it =
        std::lower_bound(table.begin(), table.end(), number, [](const TextEntry &e, int n) { return e.number < n; });
    if (it == table.end() || it->number != number)
        return QString();
    return QString::fromUtf8(it->text);
}
