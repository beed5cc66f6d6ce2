#include "serial/claComm6_9.h"

#include "serial/port_names.h"
#include "texts/load_text.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kNotAvailable[] = "The hardware is not available";
const char kGetStateFailed[] = "Get comm state failed";
const char kSetStateFailed[] = "Set comm state failed";
const char kSetTimeoutsFailed[] = "Set comm timeouts failed";

// Reads are made in blocks of this size at most.
constexpr int kReadBlock = 2048;
// One CommInput hands out at most this much, so that a device that never stops
// sending cannot keep the caller inside the read loop.
constexpr qsizetype kMaxInputPerCall = 256 * 1024;
// A write that the device does not take within this time is dropped.
constexpr std::chrono::milliseconds kWriteTimeout(3000);

speed_t SpeedConstant(int rate)
{
    struct Entry {
        int rate;
        speed_t speed;
    };
    static const Entry table[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Entry &e : table)
        if (e.rate == rate)
            return e.speed;
    return B0;
}

struct LineValues {
    int baudRate;
    int byteSize;
    int parity;
    int stopBits;
    bool checkParity;
};

// Writes speed, character format and parity check into t; false for a
// combination the line cannot have.
bool ComposeLine(termios &t, const LineValues &v)
{
    const speed_t speed = SpeedConstant(v.baudRate);
    if (speed == B0)
        return false;

    tcflag_t size = 0;
    switch (v.byteSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return false;
    }

    tcflag_t parity = 0;
    switch (v.parity) {
    case 0:
        break;
    case 1:
        parity = PARENB | PARODD;
        break;
    case 2:
        parity = PARENB;
        break;
    case 3:
        parity = PARENB | CMSPAR | PARODD;
        break;
    case 4:
        parity = PARENB | CMSPAR;
        break;
    default:
        return false;
    }

    // A UART gives 1.5 stop bits for CSTOPB with 5 data bits and 2 otherwise,
    // so each is only available with its own character sizes.
    tcflag_t stop = 0;
    switch (v.stopBits) {
    case 0:
        break;
    case 1:
        if (v.byteSize != 5)
            return false;
        stop = CSTOPB;
        break;
    case 2:
        if (v.byteSize == 5)
            return false;
        stop = CSTOPB;
        break;
    default:
        return false;
    }

    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= size | parity | stop;
    if (v.checkParity)
        t.c_iflag |= INPCK;
    else
        t.c_iflag &= ~INPCK;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

// tcsetattr succeeds when any part of the request was taken, and drivers
// quietly adjust what they cannot do (a pseudo-terminal forces 8 data bits
// without parity), so read the settings back to know whether the device
// really has them.
bool SetAndConfirm(int fd, const termios &wanted)
{
    if (tcsetattr(fd, TCSANOW, &wanted) != 0)
        return false;
    termios got{};
    if (tcgetattr(fd, &got) != 0)
        return false;
    const tcflag_t format = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    return (got.c_cflag & format) == (wanted.c_cflag & format) && cfgetospeed(&got) == cfgetospeed(&wanted) &&
           cfgetispeed(&got) == cfgetispeed(&wanted);
}

bool DeviceGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

} // namespace

claComm6_9::~claComm6_9()
{
    ClosePort();
}

bool claComm6_9::fail(const QString &text)
{
    failureText_ = text;
    return false;
}

namespace {

// The group that owns a device file: the one a user must belong to.
QString OwningGroup(const char *device)
{
    struct stat st {};
    if (::stat(device, &st) != 0)
        return QStringLiteral("dialout");
    const group *g = ::getgrgid(st.st_gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
}

QString SystemReason(const QString &path, int error)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool claComm6_9::OpenPort()
{
    ClosePort();
    failureText_.clear();
    systemReason_.clear();

    const QString path = DevicePathForPortName(portname_);
    if (path.isEmpty())
        return fail(QLatin1String(kNotAvailable));
    // The same device may be reached by several names (udev links, symlinks);
    // resolving it makes the lock below apply to the device itself.
    char real[PATH_MAX];
    if (!realpath(path.toLocal8Bit().constData(), real)) {
        systemReason_ = SystemReason(path, errno);
        return fail(QLatin1String(kNotAvailable));
    }
    // Non-blocking, so that opening does not wait for carrier.
    const int fd = ::open(real, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        systemReason_ = SystemReason(path, error);
        // A port of a group (usually dialout) the user is not a member of.
        if (error == EACCES || error == EPERM)
            return fail(LoadText(3815).arg(path, OwningGroup(real)));
        return fail(QLatin1String(kNotAvailable));
    }
    // Exclusive use: flock holds against every other opener that locks, root
    // included, and ends with the process however it ends. The kernel's
    // exclusive mode also keeps out openers that do not lock (cat, a terminal
    // program), root excepted; it is taken for as long as the port is open and
    // given back before closing. The kernel drops it with the last close of
    // the device anyway, so a crashed program leaves nothing behind.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        systemReason_ = path + QStringLiteral(": ") + LoadText(4404);
        ::close(fd);
        return fail(QLatin1String(kNotAvailable));
    }
    (void)ioctl(fd, TIOCEXCL);

    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return fail(QLatin1String(kGetStateFailed));
    }

    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    std::fill(std::begin(t.c_cc), std::end(t.c_cc), cc_t(0));
    // VMIN and VTIME 0 (set above): a read returns at once with what is there.
    if (!ComposeLine(t, {baudRate_, byteSize_, parity_, stopBits_, checkParity_}) || !SetAndConfirm(fd, t)) {
        ::close(fd);
        return fail(QLatin1String(kSetStateFailed));
    }

    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return fail(QLatin1String(kSetTimeoutsFailed));
    }

    // Whatever the device sent before we opened the port was meant for no
    // one: a touch from an hour ago must not arrive as a new one.
    (void)tcflush(fd, TCIFLUSH);

    fd_ = fd;
    settings_ = t;
    // A device without modem lines (a pseudo-terminal) refuses this; the
    // line works without it.
    (void)setModemLine(TIOCM_DTR, dtrControl_ == 1 || dtrControl_ == 2);
    return true;
}

void claComm6_9::ClosePort()
{
    if (fd_ < 0)
        return;
    (void)ioctl(fd_, TIOCNXCL);
    flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool claComm6_9::applyLineSettings(const termios &wanted)
{
    if (!SetAndConfirm(fd_, wanted)) {
        (void)tcsetattr(fd_, TCSANOW, &settings_);
        return false;
    }
    settings_ = wanted;
    return true;
}

bool claComm6_9::setModemLine(int line, bool on)
{
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

namespace {

// The common part of the line-property setters: unchanged values do nothing,
// an open port must take the change first, a closed one just stores it.
template <typename T, typename Apply> bool ChangeProperty(T &member, T value, bool open, Apply apply)
{
    if (value == member)
        return true;
    if (open && !apply())
        return false;
    member = value;
    return true;
}

} // namespace

bool claComm6_9::setBaudRate(int value)
{
    return ChangeProperty(baudRate_, value, Opened(), [&] {
        termios t = settings_;
        return ComposeLine(t, {value, byteSize_, parity_, stopBits_, checkParity_}) && applyLineSettings(t);
    });
}

bool claComm6_9::setByteSize(int value)
{
    return ChangeProperty(byteSize_, value, Opened(), [&] {
        termios t = settings_;
        return ComposeLine(t, {baudRate_, value, parity_, stopBits_, checkParity_}) && applyLineSettings(t);
    });
}

bool claComm6_9::setParity(int value)
{
    return ChangeProperty(parity_, value, Opened(), [&] {
        termios t = settings_;
        return ComposeLine(t, {baudRate_, byteSize_, value, stopBits_, checkParity_}) && applyLineSettings(t);
    });
}

bool claComm6_9::setStopBits(int value)
{
    return ChangeProperty(stopBits_, value, Opened(), [&] {
        termios t = settings_;
        return ComposeLine(t, {baudRate_, byteSize_, parity_, value, checkParity_}) && applyLineSettings(t);
    });
}

bool claComm6_9::setCheckParity(bool value)
{
    return ChangeProperty(checkParity_, value, Opened(), [&] {
        termios t = settings_;
        return ComposeLine(t, {baudRate_, byteSize_, parity_, stopBits_, value}) && applyLineSettings(t);
    });
}

bool claComm6_9::setDtrControl(int value)
{
    return ChangeProperty(dtrControl_, value, Opened(),
                          [&] { return value >= 0 && value <= 2 && setModemLine(TIOCM_DTR, value != 0); });
}

bool claComm6_9::setRtsControl(int value)
{
    return ChangeProperty(rtsControl_, value, Opened(),
                          [&] { return value >= 0 && value <= 3 && setModemLine(TIOCM_RTS, value != 0); });
}

QByteArray claComm6_9::CommInput()
{
    QByteArray out;
    if (fd_ < 0)
        return out;

    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0) {
        dropDeadDevice();
        return out;
    }
    if (waiting <= 0) {
        // Nothing waiting. A hung-up device stays readable for ever, so find
        // that out here rather than leave the owner's notifier spinning.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            dropDeadDevice();
        return out;
    }

    char block[kReadBlock];
    while (waiting > 0 && out.size() < kMaxInputPerCall) {
        const ssize_t got = ::read(fd_, block, size_t(std::min(waiting, kReadBlock)));
        if (got > 0) {
            out.append(block, got);
            waiting -= int(got);
            // The line discipline holds only 4 KiB; more may have moved in
            // while we read, and it belongs to this call too.
            if (waiting <= 0 && ioctl(fd_, FIONREAD, &waiting) != 0) {
                dropDeadDevice();
                break;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && DeviceGone(errno))
            dropDeadDevice();
        break; // 0 (nothing more), EAGAIN or another failure: keep what we have
    }
    return out;
}

void claComm6_9::CommOutput(const QByteArray &bytes)
{
    if (bytes.isEmpty() || fd_ < 0)
        return;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kWriteTimeout;
    const char *next = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t put = ::write(fd_, next, left);
        if (put > 0) {
            next += put;
            left -= size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (DeviceGone(errno))
                dropDeadDevice();
            return;
        }
        // The output queue is full: wait for room, but never for ever.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return;
        pollfd p{fd_, POLLOUT, 0};
        const int ready = poll(&p, 1, int(remaining));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            dropDeadDevice();
            return;
        }
    }
}

std::unique_ptr<SerialPort> OpenSerialLink(const QString &name, QString *failureText)
{
    auto port = std::make_unique<claComm6_9>();
    port->setBaudRate(9600);
    port->setPortname(name);
    if (!port->OpenPort()) {
        if (failureText) {
            *failureText = port->lastFailureText();
            if (!port->lastSystemReason().isEmpty())
                *failureText += QStringLiteral("\r\n") + port->lastSystemReason();
        }
        return nullptr;
    }
    if (failureText)
        failureText->clear();
    // Both lines on for as long as the port is open. A pseudo-terminal refuses
    // the modem lines; that does not keep it from carrying data.
    port->setDtrControl(1);
    port->setRtsControl(1);
    return port;
}
