/*
 * Serializes writes of one file across threads, processes and PCs through a ".lock" file that is
 * created exclusively. acquire first looks in a process-wide table of leases held per thread.
 * Otherwise it loops: it tries to create the lease file, or it reads the one already there,
 * records the holder and tries to take it over, sleeping with a growing pause until waitMs runs
 * out. The shared HeldHere table keeps nesting depths and how each foreign lease looked when first
 * seen, which is how staleness is judged on this PC's clock. release removes the file only while
 * it still holds the bytes this object wrote.
 */
#include "storage/write_lease.h"

#include "core/log_categories.h"
#include "storage/date_formats.h"
#include "storage/exchange_into_place.h"
#include "storage/save_copy_names.h"
#include "texts/load_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Leases held by this process, by lease path and thread: nested writes of one
// thread go ahead, other threads wait like other programs.
struct HeldHere {
    // Every access to depth and seen in this file takes this mutex.
    QMutex mutex;
    // Keyed by heldKey(), the lease path plus the thread id; the value counts nested acquires on
    // that thread.
    QHash<QString, int> depth;
    // Leases of others as first seen, for telling one left behind: what the
    // file held and when (this PC's monotonic clock) it was first seen so.
    struct Seen {
        QByteArray contents;
        qint64 sinceMs = 0;
    };
    // Keyed by lease path alone, because a foreign lease looks the same from every thread.
    QHash<QString, Seen> seen;
};

HeldHere &heldHere()
{
    static HeldHere h;
    return h;
}

qint64 systemMonotonicMs()
{
    // Counts from the first call; only differences between its values are used.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray readSmall(const QByteArray &path, bool *exists)
{
    QByteArray data;
    // O_NOFOLLOW refuses a symbolic link at the lease path.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    *exists = fd >= 0 || errno != ENOENT;
    if (fd < 0)
        return data;
    char buffer[4096];
    // A lease is a few lines; anything longer is not one of ours.
    while (data.size() < 65536) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; end of file or any other error ends with what was read
        // so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return data;
}

QString holderTime(const QDateTime &since)
{
    if (!since.isValid())
        return QStringLiteral("?");
    return DateFormats::formatGeneral(since.toLocalTime());
}

} // namespace

QByteArray LeaseFileContents(const LeaseHolder &holder)
{
    QByteArray out;
    out += "host=" + holder.host.toUtf8() + '\n';
    out += "user=" + holder.user.toUtf8() + '\n';
    out += "pid=" + QByteArray::number(holder.pid) + '\n';
    // Qt::ISODate keeps whole seconds, which is why ThisProcessAsHolder drops milliseconds.
    out += "time=" + holder.since.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
    return out;
}

LeaseHolder ParseLeaseFile(const QByteArray &bytes)
{
    LeaseHolder h;
    // Cut short while being written, or not a lease this program wrote.
    if (!bytes.endsWith('\n') || bytes.size() > 4096)
        return LeaseHolder();
    bool host = false, user = false, pid = false, time = false;
    // The final newline is cut before splitting, so an empty line anywhere has no "=" and the file
    // is refused.
    const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            return LeaseHolder();
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        const QString text = QString::fromUtf8(value);
        // Re-encoding to UTF-8 catches invalid sequences; carriage returns and NULs are refused as
        // well.
        if (text.toUtf8() != value || text.contains(u'\r') || text.contains(QChar(0)))
            return LeaseHolder();
        bool *seen = nullptr;
        bool ok = true;
        if (key == "host") {
            seen = &host;
            h.host = text;
            ok = !text.isEmpty();
        } else if (key == "user") {
            seen = &user;
            h.user = text;
        } else if (key == "pid") {
            seen = &pid;
            h.pid = value.toLongLong(&ok);
            ok = ok && h.pid > 0;
        } else if (key == "time") {
            seen = &time;
            h.since = QDateTime::fromString(text, Qt::ISODate);
            ok = h.since.isValid();
        }
        // An unknown key (seen stays null), a key given twice or a bad value makes the whole file
        // unreadable.
        if (!seen || *seen || !ok)
            return LeaseHolder();
        *seen = true;
    }
    if (!(host && user && pid && time))
        return LeaseHolder();
    h.since = h.since.toUTC();
    h.readable = true;
    return h;
}

namespace {

LeaseTiming &defaultTiming()
{
    static LeaseTiming timing;
    return timing;
}

} // namespace

LeaseTiming DefaultLeaseTiming()
{
    return defaultTiming();
}

void SetDefaultLeaseTiming(const LeaseTiming &timing)
{
    defaultTiming() = timing;
}

LeaseHolder ThisProcessAsHolder()
{
    LeaseHolder h;
    h.readable = true;
    h.host = ThisHostName();
    h.user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    h.pid = QCoreApplication::applicationPid();
    // Whole seconds: what the file keeps.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Example: 12:00:05.730 becomes 12:00:05.000, so parsing the written file gives an equal
    // holder.
    h.since = now.addMSecs(-now.time().msec());
    return h;
}

QString LeasePathOf(const QString &file)
{
    return file + QStringLiteral(".lock");
}

WriteLease::WriteLease(QString file, LeaseTiming timing)
    : file_(std::move(file)), lease_(LeasePathOf(file_)), timing_(std::move(timing))
{
}

WriteLease::~WriteLease()
{
    release();
}

QString WriteLease::heldKey() const
{
    // The thread id makes nesting per thread: another thread with the same file misses this key
    // and waits at the file like another program.
    return lease_ + u'\n' + QString::number(quintptr(QThread::currentThreadId()));
}

qint64 WriteLease::nowMs() const
{
    return timing_.monotonicMs ? timing_.monotonicMs() : systemMonotonicMs();
}

bool WriteLease::tryCreate(int *error)
{
    const QByteArray path = QFile::encodeName(lease_);
    // O_EXCL makes the call fail with EEXIST while any lease file is there, and acquire takes that
    // to mean held.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // The exact bytes are kept so that release can recognise its own lease.
    mine_ = LeaseFileContents(ThisProcessAsHolder());
    qsizetype done = 0;
    while (done < mine_.size()) {
        const ssize_t n = ::write(fd, mine_.constData() + done, size_t(mine_.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // A short write reports the last errno, or ENOSPC when errno is 0.
    const int written = done == mine_.size() ? 0 : (errno ? errno : ENOSPC);
    if (::close(fd) != 0 || written != 0) {
        *error = written ? written : errno;
        // A lease that could not be written whole is removed rather than left for others to find
        // unreadable.
        RemoveFileRetrying(path);
        return false;
    }
    return true;
}

// A lease whose process is gone (this PC), or one that has stayed the same
// for staleMs as watched from here, is moved aside and removed; a lease that
// changed under the move (a new holder got in) is put back.
bool WriteLease::takeOverIfLeftBehind(const QByteArray &contents)
{
    const LeaseHolder h = ParseLeaseFile(contents);
    // A dead pid decides only for this host, since another host's processes cannot be checked from
    // here.
    bool leftBehind = h.readable && h.host == ThisHostName() && !ProcessAlive(h.pid);
    {
        HeldHere &here = heldHere();
        QMutexLocker lock(&here.mutex);
        const qint64 now = nowMs();
        auto it = here.seen.find(lease_);
        // Any change in the contents restarts the watch, so staleMs counts from the last change
        // seen here.
        if (it == here.seen.end() || it->contents != contents)
            it = here.seen.insert(lease_, {contents, now});
        else if (now - it->sinceMs >= timing_.staleMs)
            leftBehind = true;
    }
    if (!leftBehind)
        return false;
    // Renamed aside instead of removed, so that what landed at the aside name can be compared with
    // what was judged left behind.
    const QString aside = SaveCopyNameFor(lease_);
    const QByteArray from = QFile::encodeName(lease_), to = QFile::encodeName(aside);
    if (::rename(from.constData(), to.constData()) != 0)
        return errno == ENOENT; // gone meanwhile: try again at once
    bool exists = false;
    if (readSmall(to, &exists) != contents) {
        // Someone else's fresh lease: back where it was, unless yet another
        // one took the name meanwhile.
        if (::renameat2(AT_FDCWD, to.constData(), AT_FDCWD, from.constData(), RENAME_NOREPLACE) != 0 &&
            ::link(to.constData(), from.constData()) == 0)
            RemoveFileRetrying(to);
        qCInfo(zorStorage()) << "lease" << lease_ << "changed while being taken over; left to its holder";
        return true;
    }
    RemoveFileRetrying(to);
    tookOver_ = true;
    // Kept for takenOverText; dropping the seen entry lets the next foreign lease be watched from
    // scratch.
    takenFrom_ = h;
    {
        HeldHere &here = heldHere();
        QMutexLocker lock(&here.mutex);
        here.seen.remove(lease_);
    }
    qCInfo(zorStorage()) << "took over the lease" << lease_ << "left by" << h.host << h.user << h.pid << "since"
                         << h.since;
    return true;
}

bool WriteLease::acquire()
{
    if (held_)
        return true;
    failure_.clear();
    holder_ = LeaseHolder();
    {
        HeldHere &here = heldHere();
        QMutexLocker lock(&here.mutex);
        auto it = here.depth.find(heldKey());
        // Held already on this thread: only the count goes up and no file is touched, and this
        // object's release will leave the file alone.
        if (it != here.depth.end()) {
            ++*it;
            held_ = nested_ = true;
            return true;
        }
    }
    // With the defaults the loop gives up about 5 s after it starts, with pauses of 20, 40, 80,
    // 160 and then 250 ms.
    const qint64 deadline = nowMs() + timing_.waitMs;
    int pause = 20;
    int passingErrors = 0;
    bool waited = false;
    for (;;) {
        int error = 0;
        if (tryCreate(&error)) {
            HeldHere &here = heldHere();
            QMutexLocker lock(&here.mutex);
            here.depth.insert(heldKey(), 1);
            here.seen.remove(lease_);
            held_ = true;
            if (waited)
                qCInfo(zorStorage()) << "lease" << lease_ << "had after waiting";
            return true;
        }
        if (error != EEXIST) {
            // Errors that PassingFileError accepts are retried up to three times over the whole
            // loop; the fourth, or any other error, fails with failure_ set.
            if (!PassingFileError(error) || ++passingErrors > 3) {
                failure_ = reason(error);
                qCInfo(zorStorage()) << "cannot create the lease" << lease_ << failure_;
                return false;
            }
        } else {
            bool exists = false;
            const QByteArray contents = readSmall(QFile::encodeName(lease_), &exists);
            // The lease vanished between the create and the read, so the create is tried again at
            // once, with no sleep and no deadline check.
            if (!exists)
                continue; // released meanwhile
            // Refreshed on each pass so that heldText names the last holder seen.
            holder_ = ParseLeaseFile(contents);
            if (takeOverIfLeftBehind(contents))
                continue;
        }
        if (nowMs() >= deadline) {
            qCInfo(zorStorage()) << "lease" << lease_ << "still held by" << holder_.host << holder_.user << holder_.pid
                                 << "; giving up";
            return false;
        }
        if (!waited)
            qCInfo(zorStorage()) << "waiting for the lease" << lease_ << "held by" << holder_.host << holder_.user
                                 << holder_.pid;
        waited = true;
        if (timing_.sleepMs)
            timing_.sleepMs(pause);
        else
            QThread::msleep(pause);
        pause = qMin(pause * 2, 250);
    }
}

void WriteLease::release()
{
    // Returns at once when nothing is held, so a second release, or the destructor after one, does
    // nothing.
    if (!held_)
        return;
    held_ = false;
    HeldHere &here = heldHere();
    QMutexLocker lock(&here.mutex);
    auto it = here.depth.find(heldKey());
    // The release that brings the count to zero drops the key; only an object that was not nested
    // goes on to the file.
    if (it != here.depth.end() && --*it > 0)
        return;
    here.depth.remove(heldKey());
    if (nested_)
        return;
    // Only our own: another PC may have taken over a lease it thought left
    // behind, and its lease is not ours to remove.
    const QByteArray path = QFile::encodeName(lease_);
    bool exists = false;
    if (readSmall(path, &exists) == mine_) {
        if (!RemoveFileRetrying(path))
            qCInfo(zorStorage()) << "lease" << lease_ << "could not be removed:" << std::strerror(errno);
    } else if (exists)
        qCInfo(zorStorage()) << "lease" << lease_ << "was taken over by another holder while held here";
}

QString WriteLease::heldText() const
{
    // A failure to create the lease is reported before any holder.
    if (!failure_.isEmpty())
        return failure_;
    // When the lease is unreadable, a loaded text takes the host's place; a missing user shows
    // "?".
    const QString host = holder_.readable ? holder_.host : LoadText(4343);
    const QString user = holder_.readable && !holder_.user.isEmpty() ? holder_.user : QStringLiteral("?");
    return LoadText(4340).arg(host, user, holderTime(holder_.since));
}

QString WriteLease::takenOverText() const
{
    if (!tookOver_)
        return QString();
    const QString host = takenFrom_.readable ? takenFrom_.host : LoadText(4343);
    const QString user = takenFrom_.readable && !takenFrom_.user.isEmpty() ? takenFrom_.user : QStringLiteral("?");
    return LoadText(4341).arg(host, user, holderTime(takenFrom_.since));
}

bool RunUnderWriteLease(const QString &file, const std::function<bool(QString *failure)> &work, QString *failure)
{
    // The lease lasts until return, so it is released after work, whatever work returns.
    WriteLease lease(file);
    if (!lease.acquire()) {
        if (failure)
            *failure = lease.heldText();
        return false;
    }
    return work(failure);
}
