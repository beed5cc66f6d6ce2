#pragma once

// The simulated devices on a real pseudo-terminal, served by a thread of their
// own, with the program's port class opened on the other end and read by the
// receive dispatcher and its poller as in the program.

#include "serial/claComm6_9.h"
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"
#include "sim/pty_server.h"

#include <atomic>
#include <memory>
#include <thread>

struct PtyDevices {
    sim::PtyServer server;
    std::unique_ptr<SerialPort> port;
    SystemClock clock;
    ReceiveDispatcher link{clock};
    std::unique_ptr<LinkPoller> poller;
    QString failure;
    // Set before start() to publish the device under this name and open it by it.
    QString linkPath;

    explicit PtyDevices(sim::SimLine &line, int stepMs = 5) : server(line), stepMs_(stepMs) {}
    ~PtyDevices() { stop(); }
    PtyDevices(const PtyDevices &) = delete;
    PtyDevices &operator=(const PtyDevices &) = delete;

    // Opens both ends and starts serving; false with `failure` set when an end
    // cannot be opened.
    bool start()
    {
        if (!server.open(&failure))
            return false;
        if (!linkPath.isEmpty() && !server.setLinkPath(linkPath, &failure))
            return false;
        port = OpenSerialLink(portName(), &failure);
        if (!port)
            return false;
        link.setPort(port.get());
        poller = std::make_unique<LinkPoller>(link);
        device_ = std::thread([this] {
            while (!stop_.load())
                server.step(stepMs_);
        });
        return true;
    }
    // The name the program opens: the published link when there is one.
    QString portName() const { return linkPath.isEmpty() ? server.devicePath() : linkPath; }
    // Makes `next` the program's port, as the program replaces its link.
    void replacePort(std::unique_ptr<SerialPort> next)
    {
        std::unique_ptr<SerialPort> old = std::move(port);
        port = std::move(next);
        link.setPort(port.get());
        poller->portChanged();
    }
    // After this the devices no longer change, so a test may look at them.
    void stop()
    {
        stop_ = true;
        if (device_.joinable())
            device_.join();
    }

private:
    int stepMs_;
    std::atomic<bool> stop_{false};
    std::thread device_;
};
