#pragma once

#include "storage/lock_file_edit.h"

#include <QString>

// The change of one entry of the lock's section ("CasPoslednejAktualizacie"
// after a send, "CasArchivovania" after an archive, "Popis" after a rename),
// for a checked write of the lock file.
LockFileEdit LockEntryEdit(const QString &key, const QString &value, const QString &databaseDir);
