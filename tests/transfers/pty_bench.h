#pragma once

// The transfers against zor-sim's devices over a real pseudo-terminal, with
// the program's own port class, receive poller and event-loop waits. The
// devices run on a thread of their own; once it runs, the test changes them
// only through the simulator's command input, as an operator would.

#include "serial/claComm6_9.h"
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"
#include "sim/command_shell.h"
#include "sim/pty_server.h"
#include "sim/sim_line.h"
#include "transfer_bench.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

struct PtyBench {
    sim::SimLine line;
    sim::PtyServer server{line};
    sim::CommandShell shell{line};
    int commandPipe[2] = {-1, -1};
    std::atomic<bool> stop{false};
    std::atomic<int> handled{0};
    std::mutex outputLock;
    QString lastOutput;
    std::thread device;

    SystemClock clock;
    std::unique_ptr<SerialPort> port;
    ReceiveDispatcher link{clock};
    std::unique_ptr<LinkPoller> poller;
    OperatorPrompter prompter;
    TempDir dir;
    RecordingHost host{link, prompter, MakeEventLoopYield()};
    QString failure;

    PtyBench() { line.setPaced(true); }
    ~PtyBench()
    {
        stop = true;
        if (device.joinable())
            device.join();
        for (int fd : commandPipe)
            if (fd >= 0)
                ::close(fd);
    }

    // Opens the pseudo-terminal and the program's port, and starts the devices.
    bool start()
    {
        if (::pipe(commandPipe) != 0 || !server.open(&failure))
            return false;
        server.watchInput(commandPipe[0], [this](const QByteArray &text) {
            const QString out = shell.execute(QString::fromLocal8Bit(text));
            {
                std::lock_guard<std::mutex> guard(outputLock);
                lastOutput = out;
            }
            ++handled;
            return true;
        });
        port = OpenSerialLink(server.devicePath(), &failure);
        if (!port)
            return false;
        link.setPort(port.get());
        poller = std::make_unique<LinkPoller>(link);
        device = std::thread([this] {
            while (!stop.load())
                server.step(2);
        });
        return true;
    }
    // A line for the simulator's command input; returns what it answered.
    QString run(const QString &text)
    {
        const int before = handled.load();
        const QByteArray line = text.toLocal8Bit() + "\n";
        [[maybe_unused]] const auto written = ::write(commandPipe[1], line.constData(), size_t(line.size()));
        for (int i = 0; i < 2000 && handled.load() == before; ++i)
            QThread::msleep(1);
        std::lock_guard<std::mutex> guard(outputLock);
        return lastOutput;
    }
};
