#pragma once

#include "register/register_filter.h"

#include <QFile>
#include <QList>
#include <QStringList>

// The register lines that the viewer's criteria show, as a table for a
// spreadsheet: date, time, vote, event and whether the line is a system
// message. Dates and times stay as the register has them; the vote is the
// shown text, filled only for a lock in voting mode; a system message loses
// its "@ " and is marked in the last column.
QStringList RegisterCsvHeader();
QList<QStringList> RegisterCsvRows(QFile &file, ViewerFilter filter, bool voting);

// The same table written into path as it is read, in little memory and
// atomically; false with the reason on failure.
bool WriteRegisterCsv(QFile &file, ViewerFilter filter, bool voting, const QString &path, QChar separator,
                      QString *failure);
