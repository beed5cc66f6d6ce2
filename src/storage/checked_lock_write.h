#pragma once

#include "storage/lock_file_edit.h"
#include "storage/lock_save_questions.h"

#include <QString>

// How a checked write of a lock file ended.
enum class LockWriteOutcome {
    Written,   // the change is in the file, merged with what another program wrote meanwhile
    Cancelled, // the operator chose to write nothing at a conflict (or none could be asked)
    Gone,      // the file was deleted or renamed since it was read; nothing was written
    Failed,    // the file could not be written; failure says why
};

// Every write of a lock file goes this way, so that no write puts its version
// over one another program (often on another PC sharing the folder) wrote
// after this one read the file. The file is checked against asRead; when it
// changed, the change is merged with it (keys by identifier, details entry by
// entry), conflicts go to the questions, and the merged version is written
// instead. The new version is prepared beside the file and swapped into its
// place in one step, which hands back what it replaced: a write that slipped
// in after the last check is merged and written again, never lost.
//
// Afterwards asRead holds the file as written (Written) or as the other
// program left it (Cancelled). What came from the other program without a
// question is told in one line.
LockWriteOutcome WriteLockChecked(const QString &lockFile, LockFileAsRead &asRead, const LockFileEdit &edit,
                                  LockSaveQuestions *questions, const QString &databaseDir, QString *failure);
