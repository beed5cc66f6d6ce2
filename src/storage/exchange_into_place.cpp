/*
 * Puts a prepared copy of a file in place of its target and reports what happened.
 * ExchangeIntoPlace first tries an atomic swap, which leaves the old contents under the prepared
 * name to be read back and removed. When there is no target it uses a rename that refuses to
 * overwrite, and on file systems that cannot swap it falls back to a plain rename.
 * CreatePreparedCopy writes the bytes into a fresh sibling with the target's permission bits, and
 * RemoveFileRetrying and PassingFileError retry errors that may pass.
 */
#include "storage/exchange_into_place.h"

#include "core/log_categories.h"
#include "storage/save_copy_names.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadNoFollow(const QByteArray &path, bool *ok)
{
    QByteArray data;
    // O_NOFOLLOW: if the swapped-out name is a link, open fails and the replaced bytes are
    // reported unknown. A read error keeps what was read so far but clears ok.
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
    // A bare name syncs the current folder. A folder that cannot be opened is passed over, since
    // the rename has already happened.
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(".");
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ExchangeOutcome ExchangeIntoPlace(const QString &prepared, const QString &target, bool targetMustExist,
                                  const std::function<bool()> &stillAsKnown)
{
    ExchangeOutcome out;
    const QByteArray from = QFile::encodeName(prepared), to = QFile::encodeName(target);
    // Both exits remove the prepared copy, so a failed attempt leaves no stray file beside the
    // target.
    auto giveUp = [&](int error) {
        out.error = error;
        RemoveFileRetrying(from);
        qCInfo(zorStorage()) << "cannot put" << prepared << "in place of" << target << std::strerror(error);
        return out;
    };
    auto gone = [&] {
        out.gone = true;
        RemoveFileRetrying(from);
        qCInfo(zorStorage()) << target << "is gone; not written again";
        return out;
    };
    int tries = 0;
    bool swapping = true;
    for (;;) {
        if (swapping && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            bool read = false;
            // After the swap the prepared name holds the old target's bytes; they are read before
            // that name is removed.
            out.replaced = ReadNoFollow(from, &read);
            RemoveFileRetrying(from);
            SyncFolderOf(to);
            out.ok = true;
            out.replacedKnown = read;
            out.replacedExisted = true;
            return out;
        }
        // ENOENT while the prepared copy still exists means the target is missing. When it must
        // exist, a removed file is not created again.
        if (swapping && errno == ENOENT && QFileInfo::exists(prepared)) {
            if (targetMustExist)
                return gone();
            // Nothing to swap with: the name is taken only if it is still free.
            if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
                SyncFolderOf(to);
                out.ok = true;
                out.replacedKnown = true;
                return out;
            }
            // EEXIST means another program created the name in between. The loop goes back to swap
            // with that file, sharing the five tries with the error retries.
            if (errno == EEXIST && ++tries < 5)
                continue; // created meanwhile: swap with it
        }
        // These errors mean the file system cannot swap. The plain rename that follows does not
        // read the replaced bytes.
        if (swapping && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            swapping = false; // the file system cannot swap (network shares): a plain rename
            continue;
        }
        if (!swapping) {
            struct stat st {};
            if (targetMustExist && ::lstat(to.constData(), &st) != 0 && errno == ENOENT)
                return gone();
            // Checked only after a failed attempt, so a retry does not overwrite a file another
            // program wrote during the wait.
            if (tries > 0 && stillAsKnown && !stillAsKnown()) {
                out.changed = true;
                RemoveFileRetrying(from);
                qCInfo(zorStorage()) << target << "was written by another program while it was busy";
                return out;
            }
            if (::rename(from.constData(), to.constData()) == 0) {
                SyncFolderOf(to);
                out.ok = true;
                return out;
            }
        }
        const int error = errno;
        // Sleeps grow 50, 100, 150, 200 ms; the fifth failure gives up, about half a second in
        // all.
        if (!PassingFileError(error) || ++tries >= 5)
            return giveUp(error);
        qCInfo(zorStorage()) << "replacing" << target << "met" << std::strerror(error) << "; trying again";
        QThread::msleep(50 * tries);
    }
}

bool RemoveFileRetrying(const QByteArray &path)
{
    for (int tries = 0;; ++tries) {
        // A file already gone counts as removed.
        if (::unlink(path.constData()) == 0 || errno == ENOENT)
            return true;
        const int error = errno;
        if (!PassingFileError(error) || tries >= 8)
            return false;
        // Waits of 10, 20, 40, 80 ms, then 100 ms, over at most nine attempts.
        QThread::msleep(std::min(10 << tries, 100));
    }
}

bool PassingFileError(int error)
{
    // Interruptions, busy files and I/O or connection loss, as on network shares, may pass when
    // tried again.
    return error == EINTR || error == EAGAIN || error == EBUSY || error == ETXTBSY || error == EIO ||
           error == ENOTCONN || error == ECONNRESET || error == ETIMEDOUT || error == EHOSTDOWN;
}

QString CreatePreparedCopy(const QString &file, const QByteArray &bytes, int *error)
{
    mode_t mode = 0666;
    struct stat st {};
    // The target's permission bits are applied with fchmod, because open's mode is reduced by the
    // umask. Without a regular target, 0666 under the umask stays.
    if (::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString copy = SaveCopyNameFor(file);
        const QByteArray name = QFile::encodeName(copy);
        // O_EXCL with O_NOFOLLOW never opens an existing file or a link placed under the chosen
        // name; a taken name moves on to the next of up to 100.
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
                // A write that stores nothing is reported as a full disk.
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
        RemoveFileRetrying(name);
        // errno is restored after removal, so the caller gets the write's error.
        errno = saved;
        break;
    }
    if (error)
        *error = errno;
    return QString();
}
