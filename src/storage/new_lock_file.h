#pragma once

#include <QDate>
#include <QString>

// Writes the file of a new lock without keys: its name as "Popis", the
// installation date and every other detail empty. Below the database folder
// the file is written only inside it. False when it could not be written,
// with the reason in failure. A lock another program creates under that name
// meanwhile is not replaced: what it holds stays, merged with this one.
bool WriteNewLockFile(const QString &path, const QString &name, const QDate &installed, const QString &databaseDir,
                      QString *failure = nullptr);
