#pragma once

#include <QString>

// Profile files ("[section]" / "key=value", Windows-1250, CRLF): the settings,
// every lock file, import and archive files. Each call works on the file anew;
// rewrites are atomic, so a failed write leaves the old file as it was.

QString IniRead(const QString &section, const QString &key, const QString &file);
bool IniWrite(const QString &section, const QString &key, const QString &value, const QString &file);
bool IniReadBool(const QString &section, const QString &key, const QString &file, bool defaultValue);
bool IniWriteBool(const QString &section, const QString &key, bool value, const QString &file);
void IniFlush(const QString &file);

// While a batch is alive, writes to its file are applied to the parsed file in
// memory and written out once by commit() (or the destructor). Reads in between
// see the pending writes. What ends up in the file is exactly what the single
// writes would have produced.
class ProfileBatch {
public:
    explicit ProfileBatch(const QString &file);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch &) = delete;
    ProfileBatch &operator=(const ProfileBatch &) = delete;
    // Writes the file; false when it could not be written (the old file stays).
    bool commit();

private:
    QString file_;
    bool done_ = false;
};

// Creates every missing level of a directory path; 0 on success (an existing
// directory counts as success), otherwise the errno of creating the whole path.
int CreateFolderPath(const QString &path);
