#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>

// Every file this program writes is replaced as a whole, never written in
// place: the new bytes go into a copy "<name>.XXXXXX" beside the file, written
// unbuffered with every count checked and synced to the disk; the copy is then
// renamed over the file's name and the folder is synced, so that the rename
// itself survives a power cut. Until the rename the old file stays byte for
// byte; after any failure the copy is removed and the old file is untouched.
// The copy's name is "<name>.zor-<host>-<pid>-<random>" (SaveCopyNameFor).
// A folder or file marked read-only is refused even for root.

// What writing a file came to; reason is the system's description of the
// failure ("No space left on device", ...).
struct FileWriteResult {
    bool ok = false;
    QString reason;
};

// Called with the complete copy on disk, right before it replaces the file.
// Returning false cancels the replace: the copy is removed, the old file
// stays, and the result's reason is what the check put into *reason.
using BeforeReplace = std::function<bool(QString *reason)>;

// Writes bytes over file. Given the lock database's folder, the file is
// written only inside it: its folders are opened level by level without
// following a link, and a file whose path leads out of the database is not
// written. Without it, a file that is a link has its target replaced.
FileWriteResult ReplaceFileAtomically(const QString &file, const QByteArray &bytes,
                                      const QString &databaseDir = QString(),
                                      const BeforeReplace &beforeReplace = BeforeReplace());

// Hands the next bytes to the copy being written; false once a write has
// failed, after which the rest is not worth producing.
using FileChunkSink = std::function<bool(QByteArrayView bytes)>;
// Produces a file's contents in pieces through put. Returning false abandons
// the write (the old file stays); *reason then says why.
using FileChunkSource = std::function<bool(const FileChunkSink &put, QString *reason)>;

// Writes a file too large to build in memory the same way as
// ReplaceFileAtomically: the pieces go straight into the copy, every count is
// checked, the copy is synced and renamed over the file only when the source
// has finished.
FileWriteResult ReplaceFileStreamed(const QString &file, const FileChunkSource &source);

// A crash between writing the copy and renaming it leaves the copy behind.
// Removes such copies in folder whose <name> the predicate accepts, when this
// PC made them and their process is gone. Nothing else is ever touched: not
// another PC's copies, not a user's files of any other name, not links or
// folders.
void RemoveStaleSaveCopies(const QString &folder, const std::function<bool(QStringView name)> &isSavedFile);
