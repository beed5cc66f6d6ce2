#pragma once

#include <QByteArray>
#include <QString>

// What a program saw of a file when it read it: enough to tell, right before a
// later write, whether another program (on this PC or another one sharing the
// folder) has written the file since. Nothing is left beside the file, so a
// program that knows nothing of this is not disturbed.
struct FileFingerprint {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time
    qint64 changedNs = 0;  // status change time: moves even when a writer sets the modification time back
    quint64 inode = 0;     // a replace by rename gives a new one
    qint64 readAtNs = 0;   // when the bytes were read, by the file system's clock as far as it is known
    QByteArray hash;       // of the bytes read

    bool operator==(const FileFingerprint &) const = default;
};

// Reads the whole file once, hashing what was read; the bytes are handed back
// when asked for. A missing or unreadable file gives exists == false.
FileFingerprint ReadFileFingerprint(const QString &file, QByteArray *bytes = nullptr);

// The fingerprint of bytes just written to a file: its status read after the
// write, the hash of the bytes.
FileFingerprint WrittenFileFingerprint(const QString &file, const QByteArray &bytes);

// True when the file on disk still holds the bytes the fingerprint saw:
// decided by their hash, never by times, size or inode. The bytes and
// fingerprint read are handed back, so that a merge needs no second read.
bool FileStillAsRead(const FileFingerprint &seen, const QString &file, QByteArray *bytes = nullptr,
                     FileFingerprint *now = nullptr);
