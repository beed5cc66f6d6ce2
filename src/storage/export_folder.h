#pragma once

#include <QString>

// Where a save dialog for an export (CSV for a spreadsheet) opens: the user's
// documents folder, or the home folder when the desktop names none. Exports
// are the user's own files and do not belong inside the lock database.
QString ExportFolder();

// The proposed path of an export called fileName in that folder.
QString ProposedExportPath(const QString &fileName);
