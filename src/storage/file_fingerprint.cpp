#include "storage/file_fingerprint.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void takeStatus(FileFingerprint &fp, const struct stat &st)
{
    fp.exists = true;
    fp.size = qint64(st.st_size);
    fp.modifiedNs = nanoseconds(st.st_mtim);
    fp.changedNs = nanoseconds(st.st_ctim);
    fp.inode = quint64(st.st_ino);
}

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

qint64 nowNs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000;
}

} // namespace

FileFingerprint ReadFileFingerprint(const QString &file, QByteArray *bytes)
{
    FileFingerprint fp;
    if (bytes)
        bytes->clear();
    if (file.isEmpty())
        return fp;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fp;
    QByteArray data;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            data.append(buffer, qsizetype(n));
        }
    }
    // The status after the read: a write that raced with it moves the times
    // past what is kept here, so the next check reads again.
    ok = ok && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok)
        return fp;
    takeStatus(fp, st);
    fp.size = data.size();
    fp.readAtNs = nowNs();
    fp.hash = hashOf(data);
    if (bytes)
        *bytes = std::move(data);
    return fp;
}

FileFingerprint WrittenFileFingerprint(const QString &file, const QByteArray &bytes)
{
    FileFingerprint fp;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return fp;
    takeStatus(fp, st);
    fp.readAtNs = nowNs();
    fp.hash = hashOf(bytes);
    return fp;
}

bool FileStillAsRead(const FileFingerprint &seen, const QString &file, QByteArray *bytes, FileFingerprint *now)
{
    // By content alone: a network client serves times and sizes from a
    // cache, keeps the inode across a replace, and a server keeps times to a
    // second or two.
    QByteArray data;
    const FileFingerprint read = ReadFileFingerprint(file, &data);
    if (now)
        *now = read;
    if (bytes)
        *bytes = data;
    if (!read.exists || !seen.exists)
        return read.exists == seen.exists;
    return read.hash == seen.hash;
}
