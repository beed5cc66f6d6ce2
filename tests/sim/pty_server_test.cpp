// The simulator on a real pseudo-terminal, seen from the program's side of the
// line through a raw file descriptor.

#include "sim/command_shell.h"
#include "sim/pty_server.h"
#include "sim/sim_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

int openRaw(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

// Reads until `expected` bytes came, running `pump` between reads.
QByteArray readFor(int fd, qsizetype expected, const std::function<void()> &pump, int timeoutMs = 5000)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < expected && timer.elapsed() < timeoutMs) {
        pump();
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
    }
    return got;
}

TEST(PtyServer, AnswersOnThePseudoTerminalAndTakesCommandInput)
{
    sim::SimLine line;
    sim::setUpDemo(line);
    sim::PtyServer server(line);
    QString error;
    ASSERT_TRUE(server.open(&error)) << error.toStdString();
    ASSERT_TRUE(server.devicePath().startsWith("/dev/"));

    sim::CommandShell shell(line);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    QStringList answers;
    server.watchInput(input[0], [&](const QByteArray &text) {
        answers << shell.execute(QString::fromLocal8Bit(text));
        return !shell.quitRequested();
    });

    const int fd = openRaw(server.devicePath());
    ASSERT_GE(fd, 0);
    auto pump = [&] { server.step(5); };

    ASSERT_EQ(::write(fd, "@S\r\n", 4), 4);
    EXPECT_EQ(readFor(fd, 26, pump), "Demo House 12       \r\nOK\r\n");

    // Paced: the 17340 characters of the register take 18 s on a real wire; a
    // short answer shows the rate instead.
    line.setPaced(true);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(::write(fd, "@P\r\n", 4), 4);
    const QByteArray keys = readFor(fd, 5 + 8 * 18, pump);
    EXPECT_EQ(keys.size(), 149);
    EXPECT_GE(timer.elapsed(), 149 * 1000 / 960 - 5);
    line.setPaced(false);

    // A touch typed on the command input comes out on the line.
    ASSERT_EQ(::write(input[1], "touch #3\n", 9), 9);
    EXPECT_EQ(readFor(fd, 22, pump), "K=" + sim::demoKeys().at(2) + " +\r\n");
    EXPECT_EQ(answers.value(0), "K=" + QString::fromLatin1(sim::demoKeys().at(2)) + " +\n");

    // The end of the command input stops the server.
    ::close(input[1]);
    QElapsedTimer stop;
    stop.start();
    while (server.step(5) && stop.elapsed() < 2000) {
    }
    EXPECT_FALSE(server.step(0));
    ::close(input[0]);
    ::close(fd);
}

// Touches made while no program holds the port go nowhere: a program that
// opens it later, or again, hears only what came after.
TEST(PtyServer, KeepsNothingForAProgramThatOpensThePortLater)
{
    sim::SimLine line;
    sim::setUpDemo(line);
    line.setPaced(true);
    sim::PtyServer server(line);
    QString error;
    ASSERT_TRUE(server.open(&error)) << error.toStdString();
    auto pump = [&] { server.step(5); };
    auto runFor = [&](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            server.step(5);
    };
    const QByteArray later = "K=" + sim::demoKeys().at(3) + " +\r\n";

    line.touch(sim::demoKeys().at(2));
    runFor(60); // the whole line has left the unit
    int fd = openRaw(server.devicePath());
    ASSERT_GE(fd, 0);
    runFor(20);
    line.touch(sim::demoKeys().at(3));
    EXPECT_EQ(readFor(fd, later.size(), pump, 1000), later);

    ::close(fd);
    line.touch(sim::demoKeys().at(2));
    runFor(60);
    fd = openRaw(server.devicePath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readFor(fd, 1, pump, 100), "") << "a touch made while the port was closed";
    ::close(fd);
}

TEST(PtyServer, ProgramPrintsItsPortAndServesUntilQuit)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../sim/zor-sim";
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "zor-sim is not built";
    QProcess sim;
    sim.start(program, {"--demo", "--unpaced"});
    ASSERT_TRUE(sim.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (!sim.canReadLine() && timer.elapsed() < 5000)
        sim.waitForReadyRead(100);
    const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(first.startsWith("PORT /dev/")) << first.toStdString();

    const int fd = openRaw(first.mid(5));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "@D\r\n", 4), 4);
    const QByteArray image = readFor(fd, 17340, [] { ::usleep(1000); });
    EXPECT_EQ(image.size(), 17340);
    EXPECT_TRUE(image.startsWith(QByteArray("Demo House 12       ").toHex().toUpper().left(32) + "\r\n"));
    ::close(fd);

    sim.write("show lock\nquit\n");
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
    const QByteArray said = sim.readAllStandardOutput();
    EXPECT_TRUE(said.contains("lock: name \"Demo House 12       \", 8 keys")) << said.constData();
}

} // namespace
