/*
 * Tests claComm6_9, a serial port opened by name, against a pseudo-terminal pair whose master side
 * plays the device. DevicePathForPortName maps setting names to device paths. OpenPort applies the
 * stored line settings and, on failure, leaves a text naming the step that failed. CommInput and
 * CommOutput move bytes unchanged, and setters store values unchecked while closed but must be
 * accepted by the device while open. OpenSerialLink opens at 9600 and adds the system's reason to
 * the failure text.
 */
#include "serial/claComm6_9.h"
#include "serial/port_names.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The failure text the port gives when the device cannot be opened or is held by another port.
const QString kNotAvailable = QStringLiteral("The hardware is not available");

// Bytes the port has waiting, as the kernel counts them.
int Waiting(const claComm6_9 &port)
{
    int n = 0;
    ioctl(port.readNotifyHandle(), FIONREAD, &n);
    return n;
}

// Waits until at least `count` bytes are waiting at the port.
void WaitForWaiting(const claComm6_9 &port, int count)
{
    // Polls every millisecond and gives up after 2 s, so a short count shows in the checks that
    // follow instead of hanging the test.
    QElapsedTimer timer;
    timer.start();
    while (Waiting(port) < count && timer.elapsed() < 2000)
        QThread::msleep(1);
}

// Collects CommInput results until count bytes have arrived or 2 s have passed. It may return
// fewer, which the caller's comparison then reports.
QByteArray ReadFromPort(claComm6_9 &port, int count)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (out.size() < count && timer.elapsed() < 2000) {
        out += port.CommInput();
        QThread::msleep(1);
    }
    return out;
}

QByteArray AllByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

class OpenPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends the test before its body when the pair or the port fails to open.
        ASSERT_TRUE(pty.ok());
        port.setPortname(pty.slavePath());
        ASSERT_TRUE(port.OpenPort()) << port.lastFailureText().toStdString();
    }

    PtyPair pty;
    claComm6_9 port;
};

} // namespace

TEST(PortNames, MapsSettingsNamesToDevices)
{
    const struct {
        const char *name;
        const char *device;
    } cases[] = {
        {"Com1", "/dev/ttyS0"},
        {"com12", "/dev/ttyS11"},
        {"COM3", "/dev/ttyS2"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/x", "/dev/x"},
        // Not a port name: fails to open.
        {"Comx", ""},
        {"", ""},
        {"Com0", ""},
        {"Com", ""},
        {"Com 1", ""},
        {"Com1x", ""},
        {"ttyS0", ""},
        {"\\\\.\\COM1", ""},
    };
    // ComN is matched without regard to case and maps to /dev/ttyS with N-1, so Com1 is ttyS0 and
    // com12 is ttyS11. A name under /dev/ passes through unchecked, and any other name, Com0
    // included, maps to an empty path.
    for (const auto &c : cases)
        EXPECT_EQ(DevicePathForPortName(QString::fromLatin1(c.name)), QString::fromLatin1(c.device)) << c.name;
}

TEST(ClaComm, StartsClosedWithTheLineDefaults)
{
    claComm6_9 port;
    EXPECT_FALSE(port.Opened());
    EXPECT_EQ(port.readNotifyHandle(), -1);
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_EQ(port.ByteSize(), 8);
    EXPECT_EQ(port.Parity(), 0);
    EXPECT_EQ(port.StopBits(), 0);
    EXPECT_FALSE(port.CheckParity());
    EXPECT_EQ(port.DtrControl(), 0);
    EXPECT_EQ(port.RtsControl(), 0);
    // Harmless on a closed port.
    port.ClosePort();
    port.CommOutput("x");
    EXPECT_TRUE(port.CommInput().isEmpty());
}

TEST(ClaComm, OpenFailuresNameTheFailedStep)
{
    TempDir dir;
    // A regular file opens but has no terminal state, so it fails one step later than a missing
    // path.
    dir.write(QStringLiteral("plain"), "not a tty");
    const struct {
        QString name;
        QString failure;
    } cases[] = {
        {QStringLiteral("Comx"), kNotAvailable},
        {QString(), kNotAvailable},
        {dir.file(QStringLiteral("missing")), kNotAvailable},
        {dir.file(QStringLiteral("plain")), QStringLiteral("Get comm state failed")},
    };
    for (const auto &c : cases) {
        claComm6_9 port;
        port.setPortname(c.name);
        EXPECT_FALSE(port.OpenPort()) << c.name.toStdString();
        EXPECT_FALSE(port.Opened());
        // The failure text names the step. An unknown name, an empty name and a missing file fail
        // at opening, while the plain file fails when the line state is read. The given name is
        // kept either way.
        EXPECT_EQ(port.lastFailureText(), c.failure) << c.name.toStdString();
        EXPECT_EQ(port.portname(), c.name);
    }
    // The system's reason names the device, for the start-up's message.
    QString failure;
    // OpenSerialLink adds a CRLF, the device path and strerror for the open's error, here ENOENT.
    EXPECT_EQ(OpenSerialLink(dir.file(QStringLiteral("missing")), &failure), nullptr);
    EXPECT_EQ(failure, kNotAvailable + QStringLiteral("\r\n") + dir.file(QStringLiteral("missing")) +
                           QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST(ClaComm, SettingsTheDeviceRefusesFailOpening)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    claComm6_9 port;
    port.setPortname(pty.slavePath());
    // Stored unchecked while closed; applied (and refused) at opening.
    EXPECT_TRUE(port.setBaudRate(12345));
    EXPECT_EQ(port.BaudRate(), 12345);
    // The device refuses the stored 12345 at opening, so opening fails at setting the line state
    // and leaves the port closed.
    EXPECT_FALSE(port.OpenPort());
    EXPECT_EQ(port.lastFailureText(), QStringLiteral("Set comm state failed"));
    EXPECT_FALSE(port.Opened());

    EXPECT_TRUE(port.setBaudRate(9600));
    // Once a rate the device accepts is stored, opening works and clears the earlier failure text.
    EXPECT_TRUE(port.OpenPort());
    EXPECT_TRUE(port.lastFailureText().isEmpty());
}

TEST_F(OpenPty, SecondOpenIsRefusedUntilTheFirstCloses)
{
    TempDir dir;
    const QString link = dir.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(pty.slavePath(), link));

    // The second opener is refused both under the device's own path and under a symlink to it, so
    // the lock follows the device rather than the name.
    for (const QString &name : {pty.slavePath(), link}) {
        claComm6_9 second;
        second.setPortname(name);
        EXPECT_FALSE(second.OpenPort()) << name.toStdString();
        EXPECT_EQ(second.lastFailureText(), kNotAvailable);
        EXPECT_FALSE(second.Opened());
    }

    port.ClosePort();
    // A second close of an already closed port changes nothing.
    port.ClosePort();
    EXPECT_FALSE(port.Opened());
    {
        claComm6_9 second;
        second.setPortname(link);
        EXPECT_TRUE(second.OpenPort()) << second.lastFailureText().toStdString();
        EXPECT_EQ(second.portname(), link);
    } // the destructor closes and unlocks
    // The first port opens again because the second released the device when it was destroyed.
    EXPECT_TRUE(port.OpenPort());
}

// The kernel's exclusive mode keeps openers that do not lock (cat, a terminal
// program) out while the port is open; it is given back on closing, also when
// an earlier program left it set.
TEST(ClaComm, ExclusiveModeWhileOpenAndGivenBackOnClose)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // This descriptor is opened before the port and without its lock, and is used to read the
    // exclusive flag through TIOCGEXCL.
    const int other = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    // Only root can open a device that carries the flag at all.
    const bool leftBehind = ::geteuid() == 0;
    // As root the flag is set beforehand, as if an earlier program had left it set.
    if (leftBehind) {
        ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
    }
    auto exclusive = [other] {
        int flag = -1;
        EXPECT_EQ(::ioctl(other, TIOCGEXCL, &flag), 0);
        return flag;
    };
    ASSERT_EQ(exclusive(), leftBehind ? 1 : 0);
    {
        claComm6_9 port;
        port.setPortname(pty.slavePath());
        ASSERT_TRUE(port.OpenPort()) << port.lastFailureText().toStdString();
        // The flag is set while the port is open and cleared once its destructor has run, also in
        // the root case where it was set before.
        EXPECT_EQ(exclusive(), 1);
    }
    EXPECT_EQ(exclusive(), 0);
    ::close(other);
}

TEST_F(OpenPty, CarriesEveryByteValueBothWays)
{
    // Every byte value appears twice around a CRLF. The bytes must arrive unchanged in both
    // directions, so none may be translated or taken for flow control.
    const QByteArray bytes = AllByteValues() + "OK\r\n" + AllByteValues();

    ASSERT_TRUE(pty.write(bytes));
    EXPECT_EQ(ReadFromPort(port, bytes.size()), bytes);

    port.CommOutput(bytes);
    EXPECT_EQ(pty.read(bytes.size()), bytes);
}

TEST_F(OpenPty, HandsOutEverythingWaitingInOneCall)
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char('A' + i % 26));
    ASSERT_TRUE(pty.write(bytes));
    // The line discipline holds only about 4 KiB; the rest moves in as it is
    // read. One call must take it all, far more than one 2048-byte block.
    WaitForWaiting(port, 4000);
    // The first read plus the rest must equal the whole, so no bytes are lost or reordered between
    // calls. Afterwards nothing is left and the port stays open.
    const QByteArray first = port.CommInput();
    EXPECT_GT(first.size(), 4000);
    EXPECT_EQ(first + ReadFromPort(port, 5000 - int(first.size())), bytes);

    EXPECT_TRUE(port.CommInput().isEmpty());
    EXPECT_TRUE(port.Opened());
}

TEST_F(OpenPty, EmptyOutputWritesNothing)
{
    // The empty write comes before "x", and reading up to 2 bytes within 100 ms must yield only
    // "x".
    port.CommOutput(QByteArray());
    port.CommOutput("x");
    EXPECT_EQ(pty.read(2, 100), QByteArray("x"));
}

TEST_F(OpenPty, ModemLinesTheDeviceRefusesKeepTheirOldValue)
{
    // Out of range.
    EXPECT_FALSE(port.setDtrControl(3));
    EXPECT_FALSE(port.setRtsControl(4));
    // In range, but a pseudo-terminal has no modem lines.
    EXPECT_FALSE(port.setDtrControl(1));
    EXPECT_FALSE(port.setRtsControl(1));
    // Each refusal keeps the stored value at 0.
    EXPECT_EQ(port.DtrControl(), 0);
    EXPECT_EQ(port.RtsControl(), 0);
    // The same value is no change at all.
    EXPECT_TRUE(port.setDtrControl(0));
    EXPECT_TRUE(port.Opened());

    // Closed: stored without a check; opening with DTR on still works.
    port.ClosePort();
    EXPECT_TRUE(port.setDtrControl(3));
    EXPECT_EQ(port.DtrControl(), 3);
    EXPECT_TRUE(port.setDtrControl(1));
    // Opening succeeds with DTR 1 stored, although the same value was refused while the port was
    // open.
    EXPECT_TRUE(port.OpenPort());
}

TEST_F(OpenPty, LineSettingsReachTheDeviceOnlyWhenChanged)
{
    // The read handle is the device descriptor, so termios can be read and changed on it directly.
    const int fd = port.readNotifyHandle();
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    // The defaults reach the device: 8 data bits, no parity, one stop bit, no RTS/CTS and no
    // XON/XOFF.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(0));

    // Someone else changed the speed: writing the stored value must not touch it.
    cfsetspeed(&t, B19200);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    // The stored rate is already 9600, so the call returns true and leaves the 19200 set from
    // outside.
    EXPECT_TRUE(port.setBaudRate(9600));
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));

    EXPECT_TRUE(port.setBaudRate(115200));
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));

    // Refusals keep the old value: a rate the line cannot have, and parity,
    // which a pseudo-terminal quietly drops.
    EXPECT_FALSE(port.setBaudRate(12345));
    EXPECT_FALSE(port.setParity(2));
    EXPECT_FALSE(port.setByteSize(9));
    EXPECT_EQ(port.BaudRate(), 115200);
    EXPECT_EQ(port.Parity(), 0);
    EXPECT_EQ(port.ByteSize(), 8);
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    // After the refusals the device still runs at 115200 without parity.
    EXPECT_EQ(t.c_cflag & PARENB, tcflag_t(0));
}

TEST_F(OpenPty, HangUpClosesThePortQuietly)
{
    // Closing the master hangs up the slave the port holds.
    pty.closeMaster();
    // The next read sees the hang-up, returns nothing and closes the port, setting its handle back
    // to -1. Later calls then do nothing.
    EXPECT_TRUE(port.CommInput().isEmpty());
    EXPECT_FALSE(port.Opened());
    EXPECT_EQ(port.readNotifyHandle(), -1);
    port.CommOutput("x");
    EXPECT_TRUE(port.CommInput().isEmpty());
}

TEST_F(OpenPty, WriteAfterHangUpClosesThePort)
{
    pty.closeMaster();
    // A write alone is enough to see the hang-up and close the port.
    port.CommOutput("@V\r\n");
    EXPECT_FALSE(port.Opened());
}

TEST_F(OpenPty, NotifierGoesQuietAfterHangUp)
{
    // The notifier watches the port's handle, and the slot disables it once a read has left the
    // port closed. The bound of 3 activations checks that it does not keep firing after the
    // hang-up.
    QSocketNotifier notifier(port.readNotifyHandle(), QSocketNotifier::Read);
    int activations = 0;
    QByteArray received;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        ++activations;
        received += port.CommInput();
        if (!port.Opened())
            notifier.setEnabled(false);
    });
    // Runs the event loop for ms milliseconds, up to 10 ms per processEvents call.
    const auto runFor = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    ASSERT_TRUE(pty.write("OK\r\n"));
    runFor(100);
    EXPECT_EQ(received, QByteArray("OK\r\n"));

    activations = 0;
    pty.closeMaster();
    runFor(100);
    EXPECT_FALSE(port.Opened());
    EXPECT_LE(activations, 3);
}

TEST(OpenSerialLink, OpensAt9600OrReportsWhy)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // failure starts non-empty to show that a successful open clears it.
    QString failure = QStringLiteral("stale");
    // OpenSerialLink hands the opened port to the caller as a SerialPort, or returns null on
    // failure.
    std::unique_ptr<SerialPort> link = OpenSerialLink(pty.slavePath(), &failure);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->Opened());
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_EQ(link->portname(), pty.slavePath());
    termios t{};
    ASSERT_EQ(tcgetattr(link->readNotifyHandle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));

    EXPECT_FALSE(OpenSerialLink(pty.slavePath(), &failure)); // held by the first
    // When the device is held, the reason is text 4404 rather than a system error string. For a
    // name that maps to no device, only the first line is given.
    EXPECT_EQ(failure,
              kNotAvailable + QStringLiteral("\r\n") + pty.slavePath() + QStringLiteral(": ") + LoadText(4404));
    EXPECT_FALSE(OpenSerialLink(QStringLiteral("Comx"), &failure));
    EXPECT_EQ(failure, kNotAvailable);
}
