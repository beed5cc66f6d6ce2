/*
 * Gives a test the master side of a pseudo-terminal whose slave the program opens by path. Any
 * failure in the constructor leaves master_ at -1, which ok() reports and which makes write and
 * read return at once. Both transfers use non-blocking calls with short polls between tries,
 * bounded by elapsed time, and closeMaster sets master_ to -1 so that later calls stop.
 */
#include "support/pty_pair.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    char name[128];
    // On failure the descriptor is closed here because master_ has not taken it yet, and
    // slavePath_ stays empty.
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    master_ = fd;
    slavePath_ = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
}

bool PtyPair::write(const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    QElapsedTimer timer;
    timer.start();
    while (left > 0 && master_ >= 0 && timer.elapsed() < 5000) {
        const ssize_t put = ::write(master_, next, size_t(left));
        if (put > 0) {
            next += put;
            left -= put;
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 50);
        }
    }
    return left == 0;
}

QByteArray PtyPair::read(int count, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    char block[4096];
    // May return more than count bytes, since each read takes up to a whole block of 4096.
    while (master_ >= 0 && out.size() < count && timer.elapsed() < timeoutMs) {
        const ssize_t got = ::read(master_, block, sizeof block);
        if (got > 0) {
            out.append(block, got);
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLIN, 0};
            poll(&p, 1, 10);
        } else {
            usleep(1000); // slave not open (EIO): poll would not wait
        }
    }
    return out;
}

void PtyPair::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}
