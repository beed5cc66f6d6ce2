/*
 * Checks and opens paths below the database folder without following symbolic links.
 * LeadsOutOfDatabase decides, from lstat and canonical paths, whether a write would land outside
 * the folder. OpenDatabaseFolder walks a relative folder one level at a time with openat and
 * O_NOFOLLOW, holding one descriptor at a time, and FolderHandle closes the descriptor it is
 * given.
 */
#include "storage/database_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isLink(const QString &path)
{
    // lstat rather than stat, so the link itself is seen, dangling ones included.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

bool LeadsOutOfDatabase(const QString &path, const QString &databaseDir)
{
    if (databaseDir.isEmpty())
        return false;
    // A file that is a link counts as leading out even when it points inside the database.
    if (isLink(path))
        return true;
    const QString realRoot = QFileInfo(databaseDir).canonicalFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // Both canonical paths are empty when their folders do not exist. The added "/" keeps a
    // sibling such as /data/dbx from passing as inside /data/db.
    if (!realRoot.isEmpty() && !realFolder.isEmpty())
        return realFolder != realRoot && !realFolder.startsWith(realRoot + u'/');
    // A folder that cannot be resolved: it leads out when a level of it below
    // the database folder is a link (a dangling one, say); a plainly missing
    // folder only makes the write fail.
    const QString root = QDir::cleanPath(QFileInfo(databaseDir).absoluteFilePath());
    const QString clean = QDir::cleanPath(folder);
    if (clean != root && !clean.startsWith(root + u'/'))
        return true;
    // Each level below the root is checked in turn: for root /db and /db/a/b, first /db/a, then
    // the whole path once indexOf returns -1.
    for (qsizetype slash = clean.indexOf(u'/', root.size() + 1);; slash = clean.indexOf(u'/', slash + 1)) {
        if (isLink(slash < 0 ? clean : clean.left(slash)))
            return true;
        if (slash < 0)
            return false;
    }
}

int OpenDatabaseFolder(const QString &databaseDir, const QString &relative)
{
    // The database folder itself is opened following links, as it may be one.
    int fd = ::open(QFile::encodeName(databaseDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Skipping empty parts makes "" and "/" open the database folder itself and ignores doubled
    // slashes.
    const QStringList levels = relative.split(u'/', Qt::SkipEmptyParts);
    for (const QString &level : levels) {
        // "." and ".." are refused with EINVAL, so the walk can neither climb out nor reopen a
        // level.
        if (level == u"." || level == u"..") {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        const int next =
            ::openat(fd, QFile::encodeName(level).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is taken before close, which may change it, so the caller sees why openat failed.
        const int error = errno;
        ::close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
    }
    return fd;
}

// A handle holding -1 closes nothing. Copying is deleted, so exactly one handle closes a
// descriptor.
FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}
