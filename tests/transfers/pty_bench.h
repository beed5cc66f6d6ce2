#pragma once

// The transfers against zor-sim's devices over a real pseudo-terminal, with
// the program's own port class, receive poller and event-loop waits. The
// devices run on a thread of their own; once it runs, the test changes them
// only through the simulator's command input, as an operator would.

#include "sim/command_shell.h"
#include "support/pty_devices.h"
#include "transfer_bench.h"

#include <QThread>
#include <atomic>
#include <mutex>
#include <unistd.h>

struct PtyBench {
    sim::SimLine line;
    PtyDevices devices{line, 2};
    sim::CommandShell shell{line};
    int commandPipe[2] = {-1, -1};
    std::atomic<int> handled{0};
    std::mutex outputLock;
    QString lastOutput;

    SystemClock &clock = devices.clock;
    ReceiveDispatcher &link = devices.link;
    OperatorPrompter prompter;
    TempDir dir;
    RecordingHost host{link, prompter, MakeEventLoopYield()};
    QString &failure = devices.failure;

    PtyBench()
    {
        line.setPaced(true);
        shell.setPortSwitch(&devices.server);
    }
    ~PtyBench()
    {
        devices.stop();
        for (int fd : commandPipe)
            if (fd >= 0)
                ::close(fd);
    }

    // Opens the pseudo-terminal and the program's port, and starts the devices.
    bool start()
    {
        if (::pipe(commandPipe) != 0)
            return false;
        devices.server.watchInput(commandPipe[0], [this](const QByteArray &text) {
            const QString out = shell.execute(QString::fromLocal8Bit(text));
            {
                std::lock_guard<std::mutex> guard(outputLock);
                lastOutput = out;
            }
            ++handled;
            return true;
        });
        return devices.start();
    }
    // A line for the simulator's command input; returns what it answered.
    QString run(const QString &text)
    {
        const int before = handled.load();
        const QByteArray line = text.toLocal8Bit() + "\n";
        [[maybe_unused]] const auto written = ::write(commandPipe[1], line.constData(), size_t(line.size()));
        // A busy machine may keep the devices' thread waiting for a while;
        // only an answer to this very command counts, never the one before.
        for (int i = 0; i < 30000 && handled.load() == before; ++i)
            QThread::msleep(1);
        if (handled.load() == before)
            return QStringLiteral("error: the simulator did not answer \"%1\"").arg(text);
        std::lock_guard<std::mutex> guard(outputLock);
        return lastOutput;
    }
};
