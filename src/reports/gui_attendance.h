#pragma once

#include "storage/lock_file.h"

#include <QDateTime>
#include <QString>

struct AppContext;
class QWidget;

// The main window's attendance button: asks for the days, generates
// "doch.txt" from the current lock's register and opens it in the viewer.
void RunAttendance(AppContext &ctx, const QString &lockFile, const KeyList &keys, const QString &lockCaption,
                   QWidget *parent);

// The dialog's "Export CSV...": asks where, then writes the day lines of the
// interval as a table (the shifts, when shifts end by a time).
void ExportAttendanceCsv(AppContext &ctx, const QString &lockFile, const KeyList &keys, const QString &lockCaption,
                         const QDateTime &start, const QDateTime &finish, std::optional<QTime> shiftsEndBy);
