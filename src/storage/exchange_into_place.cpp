#include "storage/exchange_into_place.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadNoFollow(const QByteArray &path, bool *ok)
{
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    *ok = fd >= 0;
    if (fd < 0)
        return data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *ok = false;
        if (n <= 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return data;
}

// The new name survives a power cut only once its folder reached the disk.
void SyncFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(".");
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ExchangeOutcome ExchangeIntoPlace(const QString &prepared, const QString &target)
{
    ExchangeOutcome out;
    const QByteArray from = QFile::encodeName(prepared), to = QFile::encodeName(target);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            bool read = false;
            out.replaced = ReadNoFollow(from, &read);
            ::unlink(from.constData());
            SyncFolderOf(to);
            out.ok = true;
            out.replacedKnown = read;
            out.replacedExisted = true;
            return out;
        }
        if (errno == ENOENT && QFileInfo::exists(prepared)) {
            // Nothing to swap with: the name is taken only if it is still free.
            if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
                out.ok = true;
                out.replacedKnown = true;
                return out;
            }
            if (errno == EEXIST)
                continue; // created meanwhile: swap with it
        }
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            break; // the file system cannot swap
        out.error = errno;
        ::unlink(from.constData());
        return out;
    }
    if (std::rename(from.constData(), to.constData()) == 0) {
        out.ok = true;
        return out;
    }
    out.error = errno;
    ::unlink(from.constData());
    return out;
}

QString CreatePreparedCopy(const QString &file, const QByteArray &bytes, int *error)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString copy = file + u'.';
        for (int i = 0; i < 6; ++i)
            copy += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        const QByteArray name = QFile::encodeName(copy);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        bool ok = mode == 0666 || ::fchmod(fd, mode) == 0;
        for (qsizetype done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                ok = false;
                break;
            }
            done += n;
        }
        const int saved = errno;
        if (::close(fd) != 0 && ok)
            ok = false;
        if (ok)
            return copy;
        ::unlink(name.constData());
        errno = saved;
        break;
    }
    if (error)
        *error = errno;
    return QString();
}
