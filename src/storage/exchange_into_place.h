#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Puts a finished file in the place of another in one step and hands back
// what it replaced: a write another program made between the last check and
// this replace is then seen, not lost. Where the file system cannot swap two
// names (network shares), the file is renamed over the other and what it
// replaced is not known. The prepared file's name is gone afterwards either way.
// A busy file or a dropped connection is tried again a few times.
//
// With targetMustExist, a target that is gone (deleted or renamed by another
// program) is never brought back: nothing is placed and gone is set.
//
// On a share a rename over a file another program has open fails as busy, and
// that program may be in the middle of writing it. Before each further try,
// stillAsKnown (when given) looks at the target again; when it no longer holds
// what the caller made its version from, nothing is placed and changed is set.
struct ExchangeOutcome {
    bool ok = false;
    bool gone = false;
    bool changed = false;
    int error = 0;              // errno when not ok
    bool replacedKnown = false; // the names were swapped, so replaced holds what was there
    bool replacedExisted = false;
    QByteArray replaced;
};
ExchangeOutcome ExchangeIntoPlace(const QString &prepared, const QString &target, bool targetMustExist = false,
                                  const std::function<bool()> &stillAsKnown = {});

// A name beside file for preparing its next version, holding bytes: of the
// form SaveCopyNameFor gives, so that a crash leaves nothing that is not
// cleared away later by this PC. Created with the access rights of file (or
// the usual ones); empty when it could not be created, with *error set.
QString CreatePreparedCopy(const QString &file, const QByteArray &bytes, int *error);

// A file busy on a server's side or a connection dropped for a moment: worth
// another try.
bool PassingFileError(int error);

// Removes a file, trying again for about half a second while the error is a
// passing one: a share refuses to delete a file that another PC has open for
// a moment (reading who holds a lease, say). False when it is still there.
bool RemoveFileRetrying(const QByteArray &path);
