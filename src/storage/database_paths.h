#pragma once

#include <QString>

// Paths inside the lock database. A symbolic link below the database folder
// could lead anywhere, so nothing inside the database follows one: folders are
// opened level by level without following links, and a lock file that is a
// link, or lies in a folder that resolves to a place outside, is not written.
// The database folder itself may be a link: the user made it so.

// True when writing the file would leave the database: the file is a link, or
// its folder resolves to a place outside the database folder. A path that does
// not lie inside the database at all leaves it too. Nothing is checked when the
// database folder is not given.
bool LeadsOutOfDatabase(const QString &path, const QString &databaseDir);

// Opens a folder of the database given as "/level/level..." relative to the
// database folder ("" for the database folder itself), refusing a link at any
// level (errno ELOOP or ENOTDIR). Returns a read-only directory descriptor for
// the *at() calls, or -1 with errno set. The caller closes it.
int OpenDatabaseFolder(const QString &databaseDir, const QString &relative);

// Closes a directory descriptor when it goes out of scope.
class FolderHandle {
public:
    explicit FolderHandle(int fd) : fd_(fd) {}
    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    int fd() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};
