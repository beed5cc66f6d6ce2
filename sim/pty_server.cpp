#include "sim/pty_server.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyServer::PtyServer(SimLine &line)
    : line_(line)
{
    clock_.start();
    startMs_ = line_.nowMs();
}

PtyServer::~PtyServer()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool PtyServer::open(QString *error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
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
    // Holding the slave open keeps the master readable (no hang-up) while no
    // program has the port open, and lets us set raw mode before it does.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        *error = QString("%1: %2").arg(path_, qt_error_string(errno));
        return false;
    }
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyServer::watchInput(int fd, LineHandler handler)
{
    inputFd_ = fd;
    handler_ = std::move(handler);
}

bool PtyServer::step(int maxWaitMs)
{
    if (stopped_ || master_ < 0)
        return false;
    line_.advanceTo(startMs_ + elapsedMs());
    flushOutput();

    int wait = maxWaitMs;
    const qint64 due = line_.nextDueMs();
    if (due >= 0)
        wait = int(qBound(qint64(0), due - line_.nowMs(), qint64(maxWaitMs)));
    if (!unwritten_.isEmpty())
        wait = qMin(wait, 5);

    pollfd fds[2] = {{master_, POLLIN, 0}, {inputFd_, POLLIN, 0}};
    const int count = inputFd_ >= 0 ? 2 : 1;
    const int ready = ::poll(fds, nfds_t(count), wait);
    if (ready < 0 && errno != EINTR) {
        stopped_ = true;
        return false;
    }
    line_.advanceTo(startMs_ + elapsedMs());
    if (ready > 0 && (fds[0].revents & POLLIN))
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
    unwritten_ += line_.takeOutput();
    // Nobody reads the port: keep the newest output only, like a device whose
    // characters fall off the end of an unconnected wire.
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
