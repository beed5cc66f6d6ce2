#pragma once

#include "storage/atomic_file.h"

#include <QString>
#include <functional>

// Profile files ("[section]" / "key=value", Windows-1250, CRLF): the settings,
// every lock file, import and archive files. Each call works on the file anew;
// rewrites are atomic, so a failed write leaves the old file as it was.
//
// Lines that are not changed are written back byte for byte, whatever their
// form or line ending. Section and key names are compared ignoring case.
// A line break inside a written value would split the entry, so CR and LF in a
// value are written as blanks; a key or section name holding "=", "]" or a
// line break, or a key starting with "[" or ";", cannot be written (false).

QString IniRead(const QString &section, const QString &key, const QString &file);
bool IniWrite(const QString &section, const QString &key, const QString &value, const QString &file);
bool IniReadBool(const QString &section, const QString &key, const QString &file, bool defaultValue);
bool IniWriteBool(const QString &section, const QString &key, bool value, const QString &file);
// The system's description of why the last failed write or commit failed
// ("Permission denied", "No space left on device", ...).
QString ProfileWriteError();
// Writes out a live batch of that file now (the batch goes on). Outside a
// batch every write is already on disk and there is nothing to do.
void IniFlush(const QString &file);

// While a batch is alive, writes to its file are applied to the parsed file in
// memory and written out once by commit() (or the destructor). Reads in between
// see the pending writes. What ends up in the file is exactly what the single
// writes would have produced.
//
// The file is read once, when the first batch for it starts; calls naming the
// same file by another spelling (relative, "..", a symlinked folder) share it.
// A batch started while another for the same file is alive joins it: the
// writes are made once, by the last batch of the file to commit or end; the
// commit() of a joined batch writes nothing and only says whether its writes
// were taken. IniFlush writes at once. A batch is also the cheap way to make
// many reads of one large file.
//
// Given the lock database's folder, the batch writes the file only inside it:
// its folders are opened level by level without following a link and the file
// is replaced relative to the open folder, never written through a link. A file
// whose path leads out of the database is not written; the writes fail with
// that reason.
class ProfileBatch {
public:
    explicit ProfileBatch(const QString &file, const QString &databaseDir = QString());
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch &) = delete;
    ProfileBatch &operator=(const ProfileBatch &) = delete;
    // Writes the file; false when it could not be written (the old file stays).
    bool commit();

private:
    QString file_;
    bool done_ = false;
};

// Many reads from one section of one file: the file is parsed once (a live
// batch's copy is used when there is one) and every read is a look-up in
// memory, with the rules of IniRead and IniReadBool.
struct ProfileSectionReaderState;
class ProfileSectionReader {
public:
    ProfileSectionReader(const QString &file, const QString &section);
    // The same over the bytes of a file already read, without going to the disk.
    ProfileSectionReader(const QByteArray &bytes, const QString &section);
    ~ProfileSectionReader();
    ProfileSectionReader(const ProfileSectionReader &) = delete;
    ProfileSectionReader &operator=(const ProfileSectionReader &) = delete;
    QString read(QStringView key) const;
    bool readBool(QStringView key, bool defaultValue) const;

private:
    ProfileBatch batch_; // keeps the parsed file while the reader lives
    ProfileSectionReaderState *state_ = nullptr;
};

// Creates every missing level of a directory path; 0 on success (an existing
// directory counts as success), otherwise the errno of creating the whole path.
int CreateFolderPath(const QString &path);

// Blanks (spaces and tabs) removed at both ends, as the profile format and the
// lock file trim values.
QString TrimBlanks(const QString &text);
// The value a read of the file gives back for a value written: line breaks
// as blanks, characters outside the code page lost, the blanks around it
// trimmed, one pair of enclosing quotation marks taken off, cut to the
// longest value the format reads.
QString ProfileValueAsRead(const QString &value);
