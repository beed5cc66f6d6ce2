#pragma once

#include "warnings/warning_list.h"

#include <QString>
#include <QVector>
#include <functional>

// The warnings as the columns of the warnings dialog: when the key was last
// seen, its identifier, its holder on the current lock and the note, sorted by
// the column whose heading was clicked.

enum class WarningColumn { LastSeen, Identifier, Holder, Note };
inline constexpr int kWarningColumns = 4;

struct WarningRow {
    double LastSeen = 0; // as the warnings file keeps it; 0: never seen
    QString Identifier;
    QString Holder; // empty when the current lock has no such key
    QString Note;
};

// One row per warning, in list order. holderOf names the holder of a key on
// the current lock.
QVector<WarningRow> WarningRows(const WarningList &list,
                                const std::function<QString(const QString &identifier)> &holderOf = {});

// Sorts by the column: the last-seen time as a moment (a date and a time, so
// that 10.3. follows 9.3. and 0:05 the next day follows 23:50), the texts
// without regard to letter case and in the regional order of letters. Rows
// alike in the column keep the order of their identifiers; a warning never seen
// comes before every seen one.
void SortWarningRows(QVector<WarningRow> &rows, WarningColumn column, Qt::SortOrder order);

// The text a cell shows: the last-seen time in the regional short style,
// empty for a warning never seen.
QString WarningCellText(const WarningRow &row, WarningColumn column);
