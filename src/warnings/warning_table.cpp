/*
 * Turns a WarningList into the rows of the warnings dialog, sorts them by one column and gives
 * each cell's text. WarningRows copies each record and asks holderOf once per warning;
 * SortWarningRows orders the rows stably, with the identifier breaking ties; WarningCellText
 * formats a cell, leaving the time blank for a warning never seen.
 */
#include "warnings/warning_table.h"

#include "storage/date_formats.h"
#include "warnings/alarm_file.h"

#include <QCollator>
#include <algorithm>
#include <cmath>

namespace {

// The last-seen time on a line through time: before day zero the whole part
// counts back while the fraction still counts forward from midnight. A
// warning never seen lies before all others.
double SeenMoment(double lastSeen)
{
    if (lastSeen == 0)
        return -HUGE_VAL;
    const double whole = std::trunc(lastSeen);
    // Example: -1.25 (day -1 at 6:00) gives -1 + 0.25 = -0.75 and -1.75 (day -1 at 18:00) gives
    // -0.25, so 6:00 now comes first, which the raw numbers would reverse.
    return whole + std::fabs(lastSeen - whole);
}

} // namespace

QVector<WarningRow> WarningRows(const WarningList &list,
                                const std::function<QString(const QString &identifier)> &holderOf)
{
    QVector<WarningRow> rows;
    rows.reserve(list.size());
    for (const WarningRecord &w : list)
        rows.append({w.LastSeen, w.Identifier, holderOf ? holderOf(w.Identifier).trimmed() : QString(), w.Note});
    return rows;
}

void SortWarningRows(QVector<WarningRow> &rows, WarningColumn column, Qt::SortOrder order)
{
    // The collator uses the default locale, which gives the regional order of letters for holders
    // and notes.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto inColumn = [&](const WarningRow &a, const WarningRow &b) -> int {
        switch (column) {
        case WarningColumn::LastSeen: {
            const double x = SeenMoment(a.LastSeen), y = SeenMoment(b.LastSeen);
            // Three-way result: -1, 1, or 0 for equal moments, including two warnings never seen.
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case WarningColumn::Identifier:
            // Identifiers are compared code by code, ignoring case, not by the collator.
            return a.Identifier.compare(b.Identifier, Qt::CaseInsensitive);
        case WarningColumn::Holder:
            return collator.compare(a.Holder, b.Holder);
        case WarningColumn::Note:
            return collator.compare(a.Note, b.Note);
        }
        // Only reached for a value outside the four columns; such rows then fall back to the
        // identifier.
        return 0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const WarningRow &a, const WarningRow &b) {
        const int c = inColumn(a, b);
        if (c != 0)
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        return a.Identifier.compare(b.Identifier, Qt::CaseInsensitive) < 0;
    });
}

QString WarningCellText(const WarningRow &row, WarningColumn column)
{
    switch (column) {
    case WarningColumn::LastSeen:
        return row.LastSeen == 0 ? QString() : DateFormats::formatGeneral(DayCountToDateTime(row.LastSeen));
    case WarningColumn::Identifier:
        return row.Identifier;
    case WarningColumn::Holder:
        return row.Holder;
    case WarningColumn::Note:
        return row.Note;
    }
    return QString();
}
