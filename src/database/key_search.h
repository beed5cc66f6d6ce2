#pragma once

#include <QString>
#include <functional>

// Finding every lock of the database that holds one key. The walk goes through
// every group at every depth, entry by entry in name order, and reports what
// it does through the hooks; the window shows it and lets the operator cancel.
//
// Hidden entries and symbolic links are not part of the database and are never
// followed. Folders and files that cannot be read give no results.
struct KeySearchHooks {
    // The folder or lock file being searched, relative to the database: "\"
    // for the root folder, "\Block A\" for a group, "\Block A\Office.ZM".
    std::function<void(const QString &text)> progress;
    // A result line (KeySearchResultLine) and the lock file that holds the key.
    std::function<void(const QString &line, const QString &lockFile)> found;
    // Called after every entry of a folder (and now and then while a very
    // large file is read): lets the window run; false stops the walk.
    std::function<bool()> keepGoing;
};

struct KeySearchOptions {
    // A lock file whose bytes do not hold the identifier in any letter case
    // cannot hold the key and is not parsed. Off only to compare with the
    // plain walk.
    bool skipFilesWithoutIdentifier = true;
};

// Searches the database under databaseDir for the identifier (16 hexadecimal
// characters, any case). False when keepGoing stopped the walk.
bool SearchDatabase(const QString &databaseDir, const QString &identifier, const KeySearchHooks &hooks,
                    const KeySearchOptions &options = {});

// "Block A\Office\Novak Peter 12 3 7": the lock's path relative to the
// database without its extension, "\", the owner part of the key's entry (from
// its 18th character on) and the ordinal number, floor and apartment.
QString KeySearchResultLine(const QString &lockPath, const QString &keyEntry, const QString &ordinalNumber,
                            const QString &floor, const QString &apartment);
