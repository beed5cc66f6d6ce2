/*
 * Reads lock files in a way that does not act on one caught in the middle of a rewrite.
 * ReadFileOnce makes one plain read; ReadLockFileStable repeats it with growing pauses until two
 * reads in a row give the same bytes and, when the file exists, LockFileLooksWhole accepts them,
 * or until the time allowed runs out. The gaps, clock and sleep come from a StableReadTiming; a
 * process-wide default is kept that SetDefaultStableReadTiming replaces.
 */
#include "storage/stable_read.h"

#include "core/log_categories.h"
#include "storage/lock_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

StableReadTiming &defaultTiming()
{
    static StableReadTiming timing;
    return timing;
}

qint64 systemMonotonicMs()
{
    // The clock starts on first use; only differences between readings matter.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

// The entry names of the lock's section, folded to lower case as the profile
// format compares them.
QSet<QByteArray> lockEntryNames(const QByteArray &bytes, QByteArray *count)
{
    QSet<QByteArray> names;
    bool inSection = false;
    const QByteArray section = QByteArray("[") + kLockSection + ']';
    qsizetype start = 0;
    // Lines are split on LF only; trimmed() then drops a trailing CR, so CRLF and LF files read
    // alike.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArray line = bytes.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith('[')) {
            // Any other section header ends the lock section, and a repeated one opens it again.
            inSection = line.toLower() == section.toLower();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Skips lines without "=" and lines whose name would be empty.
        if (!inSection || eq <= 0)
            continue;
        const QByteArray name = line.left(eq).trimmed().toLower();
        if (name == "pocetklucov")
            *count = line.mid(eq + 1).trimmed();
        names.insert(name);
    }
    return names;
}

} // namespace

StableReadTiming DefaultStableReadTiming()
{
    return defaultTiming();
}

void SetDefaultStableReadTiming(const StableReadTiming &timing)
{
    defaultTiming() = timing;
}

bool LockFileLooksWhole(const QByteArray &bytes)
{
    QByteArray countText;
    const QSet<QByteArray> names = lockEntryNames(bytes, &countText);
    // An empty file is a rewrite caught after its truncation; a lock
    // without a count is whole only when it holds no key either.
    if (names.isEmpty())
        return false;
    // Without a count the lock is whole only when it has no key "1".
    if (!names.contains("pocetklucov"))
        return !names.contains("1");
    const int n = StoredKeyCount(QString::fromLatin1(countText));
    if (n == 0)
        return true;
    // A kind present for key 1 is required for every key up to n: with n = 2 and "_p1" present,
    // "1", "2", "_p1" and "_p2" must all be there.
    static const QByteArray kinds[] = {"_p", "_h", "_pck", "_po", "_cb"};
    QVector<QByteArray> expected;
    for (const QByteArray &kind : kinds)
        if (names.contains(kind + '1'))
            expected.append(kind);
    for (int i = 1; i <= n; ++i) {
        const QByteArray number = QByteArray::number(i);
        if (!names.contains(number))
            return false;
        for (const QByteArray &kind : std::as_const(expected))
            if (!names.contains(kind + number))
                return false;
    }
    return true;
}

StableRead ReadFileOnce(const QString &file)
{
    StableRead r;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file or missing folder reads as absent with no error; any other open failure
        // counts as an existing file with its errno.
        r.exists = errno != ENOENT && errno != ENOTDIR;
        r.error = r.exists ? errno : 0;
        return r;
    }
    r.exists = true;
    struct stat st {};
    // st starts zeroed, so after a failed fstat the mode tests false and errno is reported; a
    // directory reports EISDIR.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return r;
    }
    if (st.st_size > 0)
        r.bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried instead of being taken as the end.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            r.error = errno;
        if (n <= 0)
            break;
        r.bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    // On error the bytes already read are dropped, so a caller never gets part of a file.
    if (r.error)
        r.bytes.clear();
    return r;
}

StableRead ReadLockFileStable(const QString &file, const StableReadTiming &timing)
{
    auto now = [&timing] { return timing.monotonicMs ? timing.monotonicMs() : systemMonotonicMs(); };
    const qint64 deadline = now() + timing.totalMs;
    StableRead first = ReadFileOnce(file);
    int gap = timing.firstGapMs;
    int reads = 1;
    for (;;) {
        // An error on any read ends the loop at once; errors are not retried.
        if (first.error)
            return first;
        if (timing.sleepMs)
            timing.sleepMs(gap);
        else
            QThread::msleep(gap);
        StableRead second = ReadFileOnce(file);
        ++reads;
        if (second.error)
            return second;
        // Two reads of an absent file also settle.
        if (second.exists == first.exists && second.bytes == first.bytes &&
            (!second.exists || LockFileLooksWhole(second.bytes))) {
            second.settled = true;
            if (reads > 2)
                qCInfo(zorStorage()) << file << "settled after" << reads << "reads";
            return second;
        }
        // Past the deadline the latest read is returned without settled being set.
        if (now() >= deadline) {
            qCInfo(zorStorage()) << file << "did not settle in" << timing.totalMs << "ms (" << reads << "reads)";
            return second;
        }
        first = std::move(second);
        // Pauses double up to a 500 ms cap: with a first gap of 20 they run 20, 40, 80, 160, 320,
        // 500, 500.
        gap = qMin(gap * 2, 500);
    }
}
