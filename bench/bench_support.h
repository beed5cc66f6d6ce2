#pragma once

// What the benchmarks share: a median timing, a prompter that answers alone,
// and zor-sim served on a pseudo-terminal to the program's own port class.

#include "core/prompter.h"
#include "serial/claComm6_9.h"
#include "sim/pty_server.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace bench {

// Median wall time of `runs` runs of work, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Gives every message box the same answer and counts them.
class SilentPrompter : public Prompter {
public:
    explicit SilentPrompter(Answer answer) : answer_(answer) {}
    int asked = 0;
    Answer message(const QString &, Buttons, Icon, Answer) override
    {
        ++asked;
        return answer_;
    }
    std::optional<QString> input(const QString &, const QString &) override { return std::nullopt; }
    QString openFile(const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &) override { return {}; }

private:
    Answer answer_;
};

// The simulated line on a pseudo-terminal, served by a thread of its own, with
// the program's port opened on the other end.
class PtySim {
public:
    explicit PtySim(sim::SimLine &line, int stepMs = 20) : server_(line), stepMs_(stepMs) {}
    ~PtySim() { stop(); }
    PtySim(const PtySim &) = delete;
    PtySim &operator=(const PtySim &) = delete;

    // False, with the reason on standard error, when either end cannot be opened.
    bool start()
    {
        QString error;
        if (!server_.open(&error)) {
            std::fprintf(stderr, "pty: %s\n", qPrintable(error));
            return false;
        }
        port_ = OpenSerialLink(server_.devicePath(), &error);
        if (!port_) {
            std::fprintf(stderr, "open %s: %s\n", qPrintable(server_.devicePath()), qPrintable(error));
            return false;
        }
        device_ = std::thread([this] {
            while (!stop_.load())
                server_.step(stepMs_);
        });
        return true;
    }
    void stop()
    {
        stop_ = true;
        if (device_.joinable())
            device_.join();
    }
    SerialPort *port() const { return port_.get(); }

private:
    sim::PtyServer server_;
    int stepMs_;
    std::unique_ptr<SerialPort> port_;
    std::atomic<bool> stop_{false};
    std::thread device_;
};

} // namespace bench
