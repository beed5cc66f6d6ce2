#pragma once

#include "storage/lock_file.h"
#include "storage/lock_file_edit.h"

#include <QMap>
#include <QString>
#include <optional>

// What a key download stores in the lock file, kept until the download ends
// and then written in one checked write of the lock: key entries by
// position, and "PocetKlucov" once the download decided it. Entries without
// a count stay in the file beyond the old count, where nothing reads them.
struct DownloadedKeys {
    QMap<int, KeyRecord> entries;
    std::optional<int> count;

    bool empty() const { return entries.isEmpty() && !count; }
    // The entries, then the count, written into a lock file.
    LockFileEdit edit(const QString &databaseDir) const;
};

// A key as a unit reports it, stored in upper case as key `position` of the
// lock file with the placeholder owner "#<position>" for the operator to replace.
void StoreDownloadedKey(const QString &identifier, int position, DownloadedKeys &stored);

// Sixteen hexadecimal characters: what a key line must hold to be stored.
bool IsIdentifierText(QStringView text);
