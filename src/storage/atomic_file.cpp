#include "storage/atomic_file.h"

#include "core/log_categories.h"
#include "storage/database_paths.h"
#include "storage/save_copy_names.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileWriteResult failed(int error)
{
    return {false, QString::fromLocal8Bit(std::strerror(error))};
}

FileWriteResult leavesDatabase()
{
    return {false, LoadText(3711)};
}

// Writable by its mode bits as well as by access rights: root may write into
// anything, but a file or folder marked read-only stays untouched here too.
bool markedWritable(int folder, const char *name, const struct stat &st)
{
    return ::faccessat(folder, name, W_OK, 0) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The copies of interrupted saves in an open folder; see RemoveStaleSaveCopies.
void removeStaleSaveCopiesAt(int fd, const std::function<bool(QStringView name)> &isSavedFile)
{
    const int listing = ::dup(fd);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const QString host = ThisHostName();
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        // Only this PC's copies, of processes that are gone: another PC's
        // process cannot be asked, and its clock is not ours to compare.
        const std::optional<SaveCopyOwner> owner = SaveCopyOwnerOf(name);
        if (!owner || owner->host != host || ProcessAlive(owner->pid) || !isSavedFile(owner->of))
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(fd, entry->d_name, 0);
            qCInfo(zorStorage()) << "removed" << name << ", left by a save that did not finish";
        }
    }
    ::closedir(dir);
}

// Writes all of bytes; 0 or the errno of the failure. A write that takes
// nothing although bytes remain means the disk is full.
int writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

// Writes what source produces to fd: false when the source failed (its
// reason in *sourceFailure) or a write did (its errno in *writeError).
bool writeFromSource(int fd, const FileChunkSource &source, int *writeError, QString *sourceFailure)
{
    const FileChunkSink put = [writeError, fd](QByteArrayView chunk) {
        if (*writeError == 0)
            *writeError = writeAll(fd, chunk);
        return *writeError == 0;
    };
    return source(put, sourceFailure) && *writeError == 0;
}

bool isOwnPreparedCopy(const QString &fileName)
{
    const std::optional<SaveCopyOwner> owner = SaveCopyOwnerOf(fileName);
    return owner && owner->pid == qint64(::getpid()) && owner->host == ThisHostName();
}

FileWriteResult overwriteOwnCopy(int folder, const QByteArray &name, const FileChunkSource &source)
{
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    int writeError = 0;
    QString sourceFailure;
    const bool produced = writeFromSource(fd, source, &writeError, &sourceFailure);
    if (writeError == 0 && produced && ::fsync(fd) != 0)
        writeError = errno;
    const int closed = ::close(fd);
    if (writeError == 0 && produced && closed != 0)
        writeError = errno;
    if (writeError != 0)
        return failed(writeError);
    if (!produced)
        return {false, sourceFailure};
    return {true, QString()};
}

// The replace itself, relative to the file's open folder. A link in the
// file's place is never written through: refused inside the database,
// replaced by the file elsewhere (the caller has resolved a link it follows).
FileWriteResult replaceInFolder(int folder, const QString &fileName, const FileChunkSource &source, bool inDatabase,
                                const BeforeReplace &beforeReplace)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return failed(errno);
    if (!markedWritable(folder, ".", st))
        return failed(EACCES);

    const QByteArray name = QFile::encodeName(fileName);
    bool replacing = false;
    mode_t mode = 0;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode) && inDatabase)
            return leavesDatabase();
        if (S_ISDIR(st.st_mode))
            return failed(EISDIR);
        if (S_ISREG(st.st_mode)) {
            if (!markedWritable(folder, name.constData(), st))
                return failed(EACCES);
            replacing = true;
            mode = st.st_mode & 07777;
        }
    } else if (errno != ENOENT) {
        return failed(errno);
    }
    // A copy this process is preparing is its own until it is renamed into
    // place: nobody else reads it, and a crash leaves it to be cleared away.
    // It is written over where it is, which on a share saves a file and a
    // rename per save.
    if (replacing && !beforeReplace && isOwnPreparedCopy(fileName))
        return overwriteOwnCopy(folder, name, source);
    removeStaleSaveCopiesAt(folder, [&fileName](QStringView copyOf) { return copyOf == fileName; });

    QByteArray copy;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        copy = QFile::encodeName(SaveCopyNameFor(fileName));
        fd = ::openat(folder, copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(errno);
    }
    if (fd < 0)
        return failed(EEXIST);
    auto abandon = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folder, copy.constData(), 0);
        return failed(error);
    };
    // The old file's access rights go to the new one.
    if (replacing && ::fchmod(fd, mode) != 0)
        return abandon(errno);
    int writeError = 0;
    QString sourceFailure;
    const bool produced = writeFromSource(fd, source, &writeError, &sourceFailure);
    if (writeError != 0)
        return abandon(writeError);
    if (!produced) {
        abandon(0);
        return {false, sourceFailure};
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    if (beforeReplace) {
        QString reason;
        if (!beforeReplace(&reason)) {
            ::unlinkat(folder, copy.constData(), 0);
            return {false, reason};
        }
    }
    if (::renameat(folder, copy.constData(), folder, name.constData()) != 0)
        return abandon(errno);
    // The new name reaches the disk with the folder. The file is replaced
    // either way, and some file systems cannot sync a folder at all, so a
    // failure here is not a failed write.
    ::fsync(folder);
    return {true, QString()};
}

// Where a file of the lock database really lies: its folder with every link
// resolved, relative to the database folder resolved the same way, and its
// name. Nothing when that folder does not lie inside the database.
struct PlaceInDatabase {
    QString root;   // the database folder without links
    QString folder; // "/level/level" below it, "" for the database folder itself
    QString name;
};

std::optional<PlaceInDatabase> placeInDatabase(const QString &file, const QString &databaseDir)
{
    const QFileInfo info(file);
    // The database folder may be a link the user made, and a link inside that
    // stays inside is harmless: both are resolved here, once. The walk down
    // the resolved folder then refuses any link it meets, so a link swapped
    // in after this point is never followed.
    const QString root = QFileInfo(databaseDir).canonicalFilePath();
    if (root.isEmpty() || info.fileName().isEmpty())
        return std::nullopt;
    auto below = [](const QString &path, const QString &top) -> std::optional<QString> {
        if (path != top && !path.startsWith(top + u'/'))
            return std::nullopt;
        return path.mid(top.size());
    };
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // A folder that cannot be resolved (missing, or a dangling link on the
    // way) is walked as named; the walk then says why it cannot be written.
    const std::optional<QString> relative =
        folder.isEmpty()
            ? below(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(QFileInfo(databaseDir).absoluteFilePath()))
            : below(folder, root);
    if (!relative)
        return std::nullopt;
    return PlaceInDatabase{root, *relative, info.fileName()};
}

FileWriteResult replaceInDatabase(const QString &file, const QString &databaseDir, const FileChunkSource &source,
                                  const BeforeReplace &beforeReplace)
{
    const std::optional<PlaceInDatabase> place = placeInDatabase(file, databaseDir);
    if (!place)
        return leavesDatabase();
    const FolderHandle folder(OpenDatabaseFolder(place->root, place->folder));
    if (!folder.ok())
        return errno == ELOOP || errno == ENOTDIR ? leavesDatabase() : failed(errno);
    return replaceInFolder(folder.fd(), place->name, source, true, beforeReplace);
}

FileChunkSource wholeBytes(const QByteArray &bytes)
{
    return [&bytes](const FileChunkSink &put, QString *) { return put(QByteArrayView(bytes)); };
}

FileWriteResult replaceOutsideDatabase(const QString &file, const FileChunkSource &source,
                                       const BeforeReplace &beforeReplace)
{
    QFileInfo info(file);
    // A link the user made (a settings file kept elsewhere, say) stays a link.
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            info = QFileInfo(target);
    }
    if (info.fileName().isEmpty())
        return failed(ENOENT);
    const FolderHandle folder(
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok())
        return failed(errno);
    return replaceInFolder(folder.fd(), info.fileName(), source, false, beforeReplace);
}

} // namespace

FileWriteResult ReplaceFileAtomically(const QString &file, const QByteArray &bytes, const QString &databaseDir,
                                      const BeforeReplace &beforeReplace)
{
    if (file.isEmpty())
        return failed(ENOENT);
    if (!databaseDir.isEmpty())
        return replaceInDatabase(file, databaseDir, wholeBytes(bytes), beforeReplace);
    return replaceOutsideDatabase(file, wholeBytes(bytes), beforeReplace);
}

FileWriteResult ReplaceFileStreamed(const QString &file, const FileChunkSource &source)
{
    if (file.isEmpty())
        return failed(ENOENT);
    return replaceOutsideDatabase(file, source, BeforeReplace());
}

void RemoveStaleSaveCopies(const QString &folder, const std::function<bool(QStringView name)> &isSavedFile)
{
    const FolderHandle fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.ok())
        removeStaleSaveCopiesAt(fd.fd(), isSavedFile);
}
