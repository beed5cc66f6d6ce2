#pragma once

#include "storage/lock_history.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

// The history of a lock as the History window shows it: newest first, with
// the change in words, narrowed to the lines that name a key identifier or
// holder.

// "key added", "lock details changed", ... with the operation and subject.
QString HistoryChangeText(const LockHistoryEntry &entry);

// The entries newest first whose subject, before or after holds `filter`
// (letter case and diacritics ignored; an identifier typed with blanks or
// dashes found too). An empty filter keeps every entry.
QVector<LockHistoryEntry> FilteredHistory(const QVector<LockHistoryEntry> &entries, const QString &filter);

// The cells of one entry in the window's and the export's column order:
// UTC time, local time, PC, user, change, before, after.
QStringList HistoryCells(const LockHistoryEntry &entry);
QStringList HistoryHeadings();

// The entries as a table for a spreadsheet.
QByteArray LockHistoryCsv(const QVector<LockHistoryEntry> &entries, QChar separator);
