#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;
class ReceiveDispatcher;

// Feeds the receive dispatcher whenever the link has something to read. A port
// with a descriptor is watched for readiness, so an idle line costs nothing and
// a reply is handled as soon as it arrives; a port without one is polled every
// millisecond. A descriptor that keeps reporting readiness with nothing to read
// is polled for a while instead, and watched again once that has passed. This runs in every event loop, modal dialogs
// and transfer waits included.
class LinkPoller : public QObject {
    Q_OBJECT
public:
    LinkPoller(ReceiveDispatcher &dispatcher, QObject *parent = nullptr);
    ~LinkPoller() override;

    // Watches the dispatcher's current port again; call after the link is replaced.
    void portChanged();

    // What the poller does now (for tests and diagnostics).
    enum class Mode { Idle, Notifier, Timer };
    Mode mode() const;

private:
    void onReadable();
    void onTick();
    void stopWatching();
    bool watchDescriptor();

    ReceiveDispatcher &dispatcher_;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *timer_ = nullptr;
    int emptyWakeUps_ = 0;
    int ticksPolled_ = 0;
};

// "Let the rest of the program run once" for waits: handles pending events, or
// sleeps until the next one arrives. A short wake-up timer bounds the sleep, so
// a waiting loop still sees its deadline pass on a silent line.
std::function<void()> MakeEventLoopYield(int wakeUpMs = 10);
