#pragma once

#include <QByteArray>
#include <QString>

// Puts a finished file in the place of another in one step and hands back
// what it replaced: a write another program made between the last check and
// this replace is then seen, not lost. Where the file system cannot swap two
// names (network shares), the file is renamed over the other and what it
// replaced is not known. The prepared file's name is gone afterwards either way.
struct ExchangeOutcome {
    bool ok = false;
    int error = 0;              // errno when not ok
    bool replacedKnown = false; // the names were swapped, so replaced holds what was there
    bool replacedExisted = false;
    QByteArray replaced;
};
ExchangeOutcome ExchangeIntoPlace(const QString &prepared, const QString &target);

// A name beside file for preparing its next version: "<name>.XXXXXX", the
// form every interrupted save leaves, so that a crash leaves nothing that
// is not cleared away later. Created empty with the access rights of file
// (or the usual ones); empty when it could not be created, with errno set.
QString CreatePreparedCopy(const QString &file, const QByteArray &bytes, int *error);
