#pragma once

#include "storage/file_fingerprint.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The lock file as this program last read or wrote it: what the next write
// checks the file against, and the version a merge starts from.
struct LockFileAsRead {
    FileFingerprint from;
    QByteArray bytes;
};

// One change of a lock file as its writer makes it: the entries it writes
// (IniWrite, WriteKeyRecord, SaveLockFile, in a ProfileBatch of that file)
// into the file it is handed. It is handed a copy beside the lock file, so
// that the same change can be made again on another program's version.
// False when the file could not be written, with the reason in failure.
using LockFileEdit = std::function<bool(const QString &file, QString *failure)>;
