#pragma once

#include "storage/lock_file_edit.h"
#include "storage/lock_save_questions.h"

#include <QString>
#include <functional>

// How a checked write of a lock file ended.
enum class LockWriteOutcome {
    Written,   // the change is in the file, merged with what another program wrote meanwhile
    Cancelled, // the operator chose to write nothing at a conflict (or none could be asked)
    Gone,      // the file was deleted or renamed since it was read; nothing was written
    Failed,    // the file could not be written; failure says why
};

// Every write of a lock file goes this way, so that no write puts its version
// over one another program (often on another PC sharing the folder) wrote
// after this one read the file. The file's write lease is held throughout (see
// WriteLease; a lease another PC keeps past the wait ends in Failed with the
// text naming it). The file is compared by content with asRead; when it
// changed, it is read again until it holds still and is whole, and the change
// is merged with it (keys by identifier, details entry by entry), conflicts go
// to the questions, and the merged version is written instead. The new
// version is prepared beside the file and swapped into its place where the
// file system can (the swap hands back what it replaced: a write of a program
// that takes no lease is merged and written again, and put back if the save
// then fails), renamed over it elsewhere. A file deleted or renamed meanwhile
// is never brought back (Gone).
//
// Afterwards asRead holds the file as written (Written) or as the other
// program left it (Cancelled). What came from the other program without a
// question, and a left-behind lease taken over, is told in one line.
LockWriteOutcome WriteLockChecked(const QString &lockFile, LockFileAsRead &asRead, const LockFileEdit &edit,
                                  LockSaveQuestions *questions, const QString &databaseDir, QString *failure);

// Tests put another program's write, rename or delete here: called with the
// lock file under the lease, after the read and merge, right before the new
// version is prepared and put in place.
void SetLockWriteHookForTests(std::function<void(const QString &lockFile)> hook);
