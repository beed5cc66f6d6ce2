/*
 * Picks the folder an export's save dialog opens in, and joins a file name onto it.
 */
#include "storage/export_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ExportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A location that is empty or is not an existing directory falls back to the home folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString ProposedExportPath(const QString &fileName)
{
    return QDir(ExportFolder()).filePath(fileName);
}
