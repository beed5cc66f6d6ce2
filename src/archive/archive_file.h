#pragma once

#include "storage/atomic_file.h"
#include "storage/lock_file.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// An archive file is a profile file with the entries of a lock file: the lock's
// details and its keys, under the version "KluceArchiv v1.0". The import of
// lock definitions reads it like any lock file.

inline constexpr const char *kArchiveVersion = "KluceArchiv v1.0";

// The details of a lock that travel with its keys, in the order they are
// archived ("HlasovaciMod" is the Boolean among them).
QStringList ArchivedLockEntries();

// "2024_01_31_14_05": the stamp in suggested archive and export names.
QString FileNameTimeStamp(const QDateTime &when);

// The folder of a path with its trailing "/", empty for a bare name.
QString FolderOfFile(const QString &path);

// Writes the archive of a lock: its details from the lock file and the given
// keys, first into the work file (deleted beforehand and left afterwards),
// then over archiveFile. A failure leaves an older archive of that name as it
// was. The lock file is not touched.
FileWriteResult WriteArchiveFile(const QString &lockFile, const KeyList &keys, const QDateTime &when,
                                 const QString &workFile, const QString &archiveFile);

// An archive as read back.
struct ArchiveContents {
    QString version; // "VerziaSuboru"
    QString popis;
    // False when "PocetKlucov" is a number no lock can have: the keys are not
    // read and the archive must not be restored.
    bool keyCountUsable = true;
    QString keyCountText;      // "PocetKlucov" as read
    KeyList keys{KeyRecord{}}; // positions 1..n; n is 0 for a missing or non-numeric count
};
ArchiveContents ReadArchiveFile(const QString &archiveFile);

// Puts an archive's details and keys on a lock: the details are copied into
// the lock file, keys replaces the lock's keys, and the change time becomes
// now, all in one rewrite of the lock file. "Popis" and "DatumInstalacie" stay.
// On failure the lock file is as it was. Given the database folder, a lock whose
// path leads through a link out of it is not written.
FileWriteResult RestoreArchiveIntoLockFile(const QString &archiveFile, const KeyList &keys, const QString &lockFile,
                                           const QDateTime &now, const QString &databaseDir = QString());
