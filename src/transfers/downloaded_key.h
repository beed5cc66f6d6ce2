#pragma once

#include <QString>

// A key as a unit reports it, stored in upper case as key `position` of the
// lock file with the placeholder owner "#<position>" for the operator to replace.
void StoreDownloadedKey(const QString &identifier, int position, const QString &lockFile);

// Sixteen hexadecimal characters: what a key line must hold to be stored.
bool IsIdentifierText(QStringView text);
