// Every command the devices answer, sent by the program side (dispatcher and
// its waits) to the simulated devices: in-process on a fake clock, and over a
// real pseudo-terminal with the real port class.
#include "serial/receive_dispatcher.h"
#include "support/fake_clock.h"
#include "support/pty_devices.h"
#include "support/sim_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <ctime>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QByteArray kKeyA = "0123456789ABCD10";
const QByteArray kKeyB = "FEDCBA98765432AB";
const QString kCode = QStringLiteral("Oak street 5        "); // a 20-character lock code

struct InProcess {
    FakeClock clock;
    SimPort port;
    ReceiveDispatcher link{clock};
    int turns = 0;
    InProcess()
    {
        port.bindClock(&clock);
        link.setPort(&port);
    }
    void yield()
    {
        ++turns;
        clock.advanceMs(1);
        link.DispatchReceived();
    }
    // "@" + command, then the standard wait for "OK".
    bool command(const QString &c, float seconds = 1.0f)
    {
        link.ReplyOk = false;
        link.SendCommand(c);
        return link.WaitForReply(seconds, [this] { yield(); }, {});
    }
    // "@" + command with the reply collected raw, until done() or `seconds`
    // pass without the reply growing.
    QString capture(const QString &c, const std::function<bool(const QString &)> &done, float seconds = 5.0f)
    {
        link.ReplyOk = false;
        link.CaptureBuffer.clear();
        link.CaptureOn = true;
        link.SendCommand(c);
        qsizetype seen = -1;
        while (link.CaptureBuffer.size() != seen && !done(link.CaptureBuffer)) {
            seen = link.CaptureBuffer.size();
            link.WaitUntil(
                seconds, [&] { return link.CaptureBuffer.size() != seen || done(link.CaptureBuffer); },
                [this] { yield(); }, {});
        }
        link.CaptureOn = false;
        return link.CaptureBuffer;
    }
};

bool AllHexLines(const QString &text, int lines, int width)
{
    const QStringList parts = text.split("\r\n");
    if (parts.size() != lines + 1 || !parts.last().isEmpty())
        return false;
    for (int i = 0; i < lines; ++i) {
        if (parts[i].size() != width)
            return false;
        for (QChar c : parts[i])
            if (!isxdigit(c.toLatin1()))
                return false;
    }
    return true;
}

} // namespace

TEST(RoundTrip, ControlUnitCommands)
{
    InProcess p;
    p.port.line().lock().setKeys({kKeyA});

    EXPECT_TRUE(p.command("V"));
    EXPECT_TRUE(p.port.line().lock().keys().isEmpty());
    EXPECT_TRUE(p.command("O=" + kCode, 10.0f));
    EXPECT_EQ(p.port.line().lock().name(), kCode.toLatin1());
    EXPECT_TRUE(p.command("Z=" + QString::fromLatin1(kKeyA).toLower(), 10.0f));
    EXPECT_TRUE(p.command("Z=" + QString::fromLatin1(kKeyB).toLower(), 10.0f));
    EXPECT_EQ(p.port.line().lock().keys(), (QList<QByteArray>{kKeyA, kKeyB}));
    for (int kind : {1, 2, 3}) {
        EXPECT_TRUE(p.command("T=" + QString::number(kind)));
        EXPECT_EQ(p.port.line().lock().transferKind(), kind);
    }

    const QString keys = p.capture(
        "P", [](const QString &c) { return c.size() >= 5 + 2 * 18; }, 2.0f);
    EXPECT_EQ(keys, "002\r\n" + QString::fromLatin1(kKeyA + "\r\n" + kKeyB + "\r\n"));

    const QString status = p.capture(
        "S", [](const QString &c) { return c.contains("\r\n"); }, 1.0f);
    EXPECT_EQ(status.left(status.indexOf("\r\n")), kCode);

    const QString image = p.capture("D", [](const QString &c) { return c.size() > 17339; });
    EXPECT_TRUE(AllHexLines(image, 510, 32));

    // A touch on the probe comes in unasked.
    QStringList touched;
    p.link.onTouchedKey = [&](const QString &id) { touched << id; };
    p.port.line().touch(kKeyB);
    for (int i = 0; i < 50; ++i)
        p.yield();
    EXPECT_EQ(touched, QStringList{QString::fromLatin1(kKeyB)});
}

TEST(RoundTrip, ProgrammerCommands)
{
    InProcess p;
    sim::SimLine &line = p.port.line();
    line.connect(sim::SimLine::Device::Programmer);
    line.newMedium();
    ASSERT_TRUE(line.applyMedium());

    EXPECT_TRUE(p.command("V"));
    EXPECT_TRUE(p.command("O=" + kCode, 5.0f));
    EXPECT_TRUE(p.command("Z=" + QString::fromLatin1(kKeyA).toLower(), 10.0f));
    EXPECT_TRUE(p.command("T=1"));

    // "@A": a "*" per page written, "OK" at the end, no more than 10 s apart.
    const QString written = p.capture(
        "A", [](const QString &c) { return c.contains("OK\r\n"); }, 10.0f);
    EXPECT_TRUE(written.startsWith('*'));
    EXPECT_TRUE(written.endsWith("OK\r\n"));

    // "@F": the header as two hex lines after one leading line.
    const QString header = p.capture("F", [](const QString &c) { return c.size() == 71 || c.size() == 93; });
    ASSERT_EQ(header.size(), 71);
    EXPECT_TRUE(AllHexLines(header.mid(header.indexOf("\r\n") + 2), 2, 32));

    // "@N": the contents between a leading line and "OK".
    const QString contents = p.capture("N", [](const QString &c) { return c.endsWith("OK\r\n"); });
    EXPECT_TRUE(contents.endsWith("OK\r\n"));
    EXPECT_GT(contents.indexOf("\r\n"), 0);
    EXPECT_GT(contents.size(), 3 + 4);
}

TEST(RoundTrip, OverAPseudoTerminalWithTheRealPort)
{
    sim::SimLine line;
    line.lock().setName("Oak street 5");
    PtyDevices devices(line);
    ASSERT_TRUE(devices.start()) << devices.failure.toStdString();
    ReceiveDispatcher &link = devices.link;
    EXPECT_EQ(devices.poller->mode(), LinkPoller::Mode::Notifier);
    const auto yield = MakeEventLoopYield();

    auto command = [&](const QString &c, float seconds) {
        link.ReplyOk = false;
        link.SendCommand(c);
        return link.WaitForReply(seconds, yield, {});
    };
    EXPECT_TRUE(command("V", 1.0f));
    EXPECT_TRUE(command("O=" + kCode, 10.0f));
    EXPECT_TRUE(command("Z=" + QString::fromLatin1(kKeyA).toLower(), 10.0f));
    EXPECT_TRUE(command("T=2", 1.0f));

    link.CaptureBuffer.clear();
    link.CaptureOn = true;
    link.SendCommand("S");
    link.WaitUntil(1.0f, [&] { return link.CaptureBuffer.contains("\r\n"); }, yield, {});
    link.CaptureOn = false;
    EXPECT_EQ(link.CaptureBuffer.left(20), kCode);

    link.CaptureBuffer.clear();
    link.CaptureOn = true;
    link.SendCommand("D");
    link.WaitUntil(5.0f, [&] { return link.CaptureBuffer.size() > 17339; }, yield, {});
    link.CaptureOn = false;
    EXPECT_TRUE(AllHexLines(link.CaptureBuffer, 510, 32));

    devices.stop();
}

TEST(RoundTrip, DeviceGoneOverAPseudoTerminal)
{
    auto line = std::make_unique<sim::SimLine>();
    auto server = std::make_unique<sim::PtyServer>(*line);
    QString error;
    ASSERT_TRUE(server->open(&error)) << error.toStdString();
    QString failure;
    std::unique_ptr<SerialPort> port = OpenSerialLink(server->devicePath(), &failure);
    ASSERT_TRUE(port) << failure.toStdString();

    SystemClock clock;
    ReceiveDispatcher link(clock);
    link.setPort(port.get());
    LinkPoller poller(link);
    const auto yield = MakeEventLoopYield();

    // The other end disappears in the middle of a wait: the wait still ends at
    // its deadline, the port closes itself and nobody keeps polling it.
    server.reset();
    QElapsedTimer t;
    t.start();
    link.SendCommand("V");
    EXPECT_FALSE(link.WaitForReply(0.5f, yield, {}));
    // Bounded by its deadline, not by the port: far less than a wait that hangs
    // (a generous bound, so a stall of a busy machine does not fail it).
    EXPECT_LT(t.elapsed(), 5000);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(port->Opened());
    EXPECT_EQ(poller.mode(), LinkPoller::Mode::Idle);
}

TEST(RoundTrip, AWaitOnASilentLineSleeps)
{
    sim::SimLine line;
    line.setSilent(true);
    sim::PtyServer server(line);
    QString error;
    ASSERT_TRUE(server.open(&error)) << error.toStdString();
    QString failure;
    std::unique_ptr<SerialPort> port = OpenSerialLink(server.devicePath(), &failure);
    ASSERT_TRUE(port) << failure.toStdString();

    SystemClock clock;
    ReceiveDispatcher link(clock);
    link.setPort(port.get());
    LinkPoller poller(link);
    const auto yield = MakeEventLoopYield();
    int turns = 0;
    auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    QElapsedTimer wall;
    wall.start();
    const double before = cpu();
    link.SendCommand("V");
    EXPECT_FALSE(link.WaitForReply(1.0f,
                                   [&] {
                                       ++turns;
                                       yield();
                                   },
                                   {}));
    const double used = cpu() - before;
    EXPECT_GE(wall.elapsed(), 950);
    EXPECT_LT(wall.elapsed(), 5000);
    // A spinning wait would turn millions of times and use the whole second.
    EXPECT_LT(turns, 400);
    EXPECT_LT(used, 0.2);
}

namespace {

// A port whose descriptor the test makes readable, while reading gives nothing:
// a device stuck in a bad state.
class StuckPort : public SerialPort {
public:
    StuckPort() { EXPECT_EQ(::pipe(fds_), 0); }
    ~StuckPort() override
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    bool Opened() const override { return true; }
    QByteArray CommInput() override { return {}; }
    void CommOutput(const QByteArray &) override {}
    QString portname() const override { return "stuck"; }
    int readNotifyHandle() const override { return fds_[0]; }
    void stick() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }
    void recover()
    {
        char c;
        EXPECT_EQ(::read(fds_[0], &c, 1), 1);
    }

private:
    int fds_[2] = {-1, -1};
};

bool runUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

} // namespace

TEST(RoundTrip, PollerFallsBackOnAStuckDescriptorAndWatchesItAgainOnceItRecovers)
{
    StuckPort port;
    SystemClock clock;
    ReceiveDispatcher link(clock);
    link.setPort(&port);
    LinkPoller poller(link);
    ASSERT_EQ(poller.mode(), LinkPoller::Mode::Notifier);

    port.stick();
    EXPECT_TRUE(runUntil([&] { return poller.mode() == LinkPoller::Mode::Timer; }, 5000));
    port.recover();
    EXPECT_TRUE(runUntil([&] { return poller.mode() == LinkPoller::Mode::Notifier; }, 10000));
    // Quiet now: it stays with the notifier.
    runUntil([] { return false; }, 300);
    EXPECT_EQ(poller.mode(), LinkPoller::Mode::Notifier);
}
