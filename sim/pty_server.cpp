#include "sim/pty_server.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyServer::PtyServer(SimLine &line) : line_(line)
{
    clock_.start();
    startUnits_ = line_.nowUnits();
}

PtyServer::~PtyServer()
{
    unpublish();
    if (master_ >= 0)
        ::close(master_);
}

bool PtyServer::setLinkPath(const QString &path, QString *error)
{
    unpublish();
    linkPath_ = path;
    return master_ < 0 || publish(error);
}

bool PtyServer::publish(QString *error)
{
    if (linkPath_.isEmpty())
        return true;
    // Made under a temporary name and renamed over the old link, so the name
    // never points at nothing while the port is there.
    const QByteArray link = QFile::encodeName(linkPath_);
    const QByteArray temporary = link + ".new";
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(path_).constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), link.constData()) != 0) {
        if (error)
            *error = QString("cannot link %1: %2").arg(linkPath_, qt_error_string(errno));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void PtyServer::unpublish()
{
    if (!linkPath_.isEmpty())
        ::unlink(QFile::encodeName(linkPath_).constData());
}

QString PtyServer::hangUp()
{
    if (master_ < 0)
        return "error: the port is already gone (port back)\n";
    unpublish();
    ::close(master_);
    master_ = -1;
    unwritten_.clear();
    return "port " + path_ + " gone\n";
}

QString PtyServer::hangUpAfterOutput()
{
    if (master_ < 0)
        return "error: the port is already gone (port back)\n";
    hangUpArmed_ = true;
    hangUpAtUnits_ = -1;
    return "port " + path_ + " goes once the output is out\n";
}

QString PtyServer::comeBack()
{
    if (master_ >= 0)
        return "error: the port is there (" + path_ + ")\n";
    QString error;
    if (!open(&error) || !publish(&error))
        return "error: " + error + "\n";
    return "port back: " + path_ + (linkPath_.isEmpty() ? QString() : " as " + linkPath_) + "\n";
}

bool PtyServer::open(QString *error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        *error = QString("pseudo-terminal: %1").arg(qt_error_string(errno));
        return false;
    }
    const char *name = ::ptsname(master_);
    if (!name) {
        *error = QString("pseudo-terminal name: %1").arg(qt_error_string(errno));
        return false;
    }
    path_ = QString::fromLocal8Bit(name);
    // Raw mode is set once through the slave, which is then closed again: the
    // master reports a hang-up whenever no program holds the port, and what the
    // devices send meanwhile is lost, as on a wire with nobody at its end.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        *error = QString("%1: %2").arg(path_, qt_error_string(errno));
        return false;
    }
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyServer::watchInput(int fd, LineHandler handler)
{
    inputFd_ = fd;
    handler_ = std::move(handler);
}

bool PtyServer::programAttached() const
{
    if (master_ < 0)
        return false;
    pollfd fd{master_, 0, 0};
    return ::poll(&fd, 1, 0) >= 0 && !(fd.revents & (POLLHUP | POLLERR));
}

bool PtyServer::step(int maxWaitMs)
{
    if (stopped_)
        return false;
    // The kernel may let a timed wait run this much past its end; the default
    // (50 us) on every character of a paced reply adds up.
    static thread_local const bool fineTimer = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)fineTimer;
    line_.advanceToUnits(startUnits_ + elapsedUnits());
    flushOutput();
    if (hangUpArmed_ && !line_.hasPendingOutput() && unwritten_.isEmpty()) {
        // The program reads every millisecond; give it a few.
        constexpr qint64 ReadMomentUnits = 50 * SimLine::UnitsPerMs;
        if (hangUpAtUnits_ < 0)
            hangUpAtUnits_ = line_.nowUnits() + ReadMomentUnits;
        if (line_.nowUnits() >= hangUpAtUnits_) {
            hangUpArmed_ = false;
            hangUp();
        }
        maxWaitMs = qMin(maxWaitMs, 5);
    }

    // Wait to the wire unit: waking a whole millisecond late for every
    // character would stretch each exchange past its wire time.
    qint64 waitNs = qint64(maxWaitMs) * 1000000;
    const qint64 due = line_.nextDueUnits();
    if (due >= 0) {
        const qint64 ns = ((due - line_.nowUnits()) * 1000000 + SimLine::UnitsPerMs - 1) / SimLine::UnitsPerMs;
        waitNs = qBound(qint64(0), ns, waitNs);
    }
    if (!unwritten_.isEmpty())
        waitNs = qMin(waitNs, qint64(5000000));
    // A hung-up master is always ready; without a program look again for one soon.
    const bool attached = master_ >= 0 && programAttached();
    if (!attached && master_ >= 0)
        waitNs = qMin(waitNs, qint64(10000000));

    pollfd fds[2] = {{attached ? master_ : -1, POLLIN, 0}, {inputFd_, POLLIN, 0}};
    const int count = inputFd_ >= 0 ? 2 : 1;
    const timespec timeout{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
    const int ready = ::ppoll(fds, nfds_t(count), &timeout, nullptr);
    if (ready < 0 && errno != EINTR) {
        stopped_ = true;
        return false;
    }
    line_.advanceToUnits(startUnits_ + elapsedUnits());
    if (ready > 0 && master_ >= 0 && (fds[0].revents & POLLIN))
        readMaster();
    if (ready > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        readInput();
    flushOutput();
    return !stopped_;
}

void PtyServer::readMaster()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return;
        line_.receive(QByteArray(buf, n));
    }
}

void PtyServer::readInput()
{
    char buf[4096];
    const ssize_t n = ::read(inputFd_, buf, sizeof buf);
    if (n <= 0) {
        // The command input has ended: a last unfinished line still counts.
        if (!inputLine_.isEmpty() && handler_)
            handler_(inputLine_);
        stopped_ = true;
        return;
    }
    inputLine_.append(buf, n);
    qsizetype end;
    while (!stopped_ && (end = inputLine_.indexOf('\n')) >= 0) {
        const QByteArray one = inputLine_.left(end);
        inputLine_.remove(0, end + 1);
        if (handler_ && !handler_(one))
            stopped_ = true;
    }
}

void PtyServer::flushOutput()
{
    const QByteArray out = line_.takeOutput();
    if (!programAttached()) {
        // Nobody at the other end: what left the devices is gone, and nothing
        // is kept for the next program that opens the port.
        unwritten_.clear();
        return;
    }
    unwritten_ += out;
    // The program has the port but does not read it: keep the newest output only.
    constexpr qsizetype MaxBacklog = 64 * 1024;
    if (unwritten_.size() > MaxBacklog)
        unwritten_.remove(0, unwritten_.size() - MaxBacklog);
    while (!unwritten_.isEmpty()) {
        const ssize_t n = ::write(master_, unwritten_.constData(), size_t(unwritten_.size()));
        if (n <= 0)
            return; // full: the rest waits for the next round
        unwritten_.remove(0, n);
    }
}

} // namespace sim
