#include "register/register_file.h"

#include "register/register_dates.h"
#include "register/register_line.h"
#include "storage/windows1250.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How much of the file's end is read for its newest line. A line longer than
// this is no line the program or the Windows program writes.
constexpr qint64 kTailBytes = 64 * 1024;
// How much of a line is kept for a message.
constexpr qsizetype kShownLine = 300;
// How many of the newest event lines are kept to find them in a read-out.
constexpr qsizetype kRecentEvents = 8;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool isBlank(QByteArrayView line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

// Writes all of bytes at the file's end, going on after short writes.
bool writeAll(int fd, const QByteArray &bytes, int *code)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = errno;
            return false;
        }
        if (n == 0) {
            *code = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The event lines at the end of a piece of the file, newest first, as long
// as they read and are events: a system line or a line that does not read
// ends them.
QVector<StoredEvent> recentEvents(QByteArrayView text, bool startsWithALine, SlashOrder order)
{
    QVector<StoredEvent> events;
    qsizetype end = text.size();
    while (end > 0 && events.size() < kRecentEvents) {
        const qsizetype lf = text.lastIndexOf('\n', end - 1);
        if (lf < 0 && !startsWithALine)
            break; // the part read begins inside this line
        QByteArrayView line = text.sliced(lf + 1, end - lf - 1);
        end = qMax<qsizetype>(lf, 0);
        if (line.endsWith('\r'))
            line.chop(1);
        if (isBlank(line))
            continue;
        const qsizetype t1 = line.indexOf('\t');
        const qsizetype t2 = t1 < 0 ? -1 : line.indexOf('\t', t1 + 1);
        if (t2 < 0)
            break;
        const qsizetype t3 = line.indexOf('\t', t2 + 1);
        const QByteArrayView event = t3 < 0 ? line.sliced(t2 + 1) : line.sliced(t2 + 1, t3 - t2 - 1);
        const QDate date = ReadRegisterDate(line.first(t1), order);
        const int seconds = ReadRegisterTime(line.sliced(t1 + 1, t2 - t1 - 1));
        if (event.startsWith("@ ") || !date.isValid() || seconds < 0)
            break;
        events.append({Windows1250::decode(event.toByteArray()),
                       QDateTime(date, QTime(seconds / 3600, seconds / 60 % 60), Qt::UTC)});
        if (lf < 0)
            break;
    }
    return events;
}

} // namespace

QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

NewestStored NewestStoredMoment(const QString &registerFile, SlashOrder knownOrder)
{
    NewestStored result;
    result.moment = ZeroDate();
    QFile file(registerFile);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.readable = false;
        result.error = file.errorString();
        return result;
    }
    const qint64 size = file.size();
    const qint64 from = qMax<qint64>(0, size - kTailBytes);
    QByteArray tail;
    if (!file.seek(from) || (tail = file.read(size - from)).size() != size - from) {
        result.readable = false;
        result.error = file.errorString();
        return result;
    }
    // Only complete lines count: the bytes after the last line end are cut.
    qsizetype end = tail.lastIndexOf('\n');
    result.tornTail = end + 1 < tail.size();
    while (end >= 0) {
        const qsizetype lf = end > 0 ? tail.lastIndexOf('\n', end - 1) : -1;
        if (lf < 0 && from > 0) {
            // The line begins before the part read: far too long to be one of
            // the register's lines, so its date cannot be trusted.
            result.hasLine = true;
            result.line = Windows1250::decode(tail.left(qMin(end, kShownLine)));
            return result;
        }
        QByteArrayView line(tail.constData() + lf + 1, end - lf - 1);
        end = lf;
        if (isBlank(line))
            continue;
        if (line.endsWith('\r'))
            line.chop(1);
        result.hasLine = true;
        result.line = Windows1250::decode(line.first(qMin(line.size(), kShownLine)).toByteArray());
        const qsizetype t1 = line.indexOf('\t');
        const qsizetype t2 = t1 < 0 ? -1 : line.indexOf('\t', t1 + 1);
        if (t2 < 0)
            return result;
        SlashOrder order = SlashOrderOfText(tail);
        if (order == SlashOrder::Unknown && from > 0)
            order = SlashOrderOfFile(file);
        if (order == SlashOrder::Unknown)
            order = knownOrder;
        result.order = order;
        const QDate date = ReadRegisterDate(line.first(t1), order);
        const int seconds = ReadRegisterTime(line.sliced(t1 + 1, t2 - t1 - 1));
        if (date.isValid() && seconds >= 0) {
            result.momentRead = true;
            result.moment = QDateTime(date, QTime(seconds / 3600, seconds / 60 % 60), Qt::UTC);
            const QByteArrayView upToNewest = QByteArrayView(tail).first(lf + 1 + line.size());
            result.style = StyleOfText(upToNewest, order);
            result.recentEvents = recentEvents(upToNewest, from == 0, order);
        }
        return result;
    }
    if (from > 0) {
        // Nothing but a cut line and blanks in the part read: the lines
        // before it are too far back to be the register's newest.
        result.hasLine = true;
        result.line = Windows1250::decode(tail.left(kShownLine));
    }
    return result;
}

bool AppendRegisterLines(const QString &registerFile, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += Windows1250::encode(line);
        bytes += "\r\n";
    }
    const QByteArray path = QFile::encodeName(registerFile);
    const bool existed = QFileInfo::exists(registerFile);
    // Not O_APPEND: some SMB clients refuse it, and it is not atomic between
    // PCs anyway. Appends are made under the register's write lease, at the
    // end as found here.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = systemError(S_ISREG(st.st_mode) ? errno : EISDIR);
        ::close(fd);
        return false;
    }
    const off_t oldSize = st.st_size;
    if (::lseek(fd, oldSize, SEEK_SET) != oldSize) {
        *error = systemError(errno);
        ::close(fd);
        return false;
    }
    // A file cut inside a line: that line is ended first, so no event is
    // glued onto it.
    if (oldSize > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, oldSize - 1) == 1 && last != '\n')
            bytes.prepend(last == '\r' ? "\n" : "\r\n");
    }
    int code = 0;
    if (writeAll(fd, bytes, &code) && ::fsync(fd) == 0) {
        ::close(fd);
        if (!existed)
            syncFolderOf(registerFile);
        return true;
    }
    if (code == 0)
        code = errno;
    *error = systemError(code);
    // Leave the file as it was: no half line, no partial run of events.
    if (::ftruncate(fd, oldSize) == 0)
        ::fsync(fd);
    ::close(fd);
    if (!existed)
        QFile::remove(registerFile);
    return false;
}
