#include "serial/link_poller.h"

#include "core/serial_port.h"
#include "serial/receive_dispatcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

namespace {
// Readiness reported this many times in a row with nothing to read means the
// descriptor is stuck readable (a device in a bad state): fall back to polling
// rather than spin.
constexpr int kSpuriousWakeUpLimit = 100;
// While polling instead, the notifier is tried again after this many ticks
// (about a second): a device that reads normally again is watched without
// polling, one still stuck costs another hundred wake-ups per try.
constexpr int kTicksBeforeNotifierRetry = 1000;
} // namespace

LinkPoller::LinkPoller(ReceiveDispatcher &dispatcher, QObject *parent) : QObject(parent), dispatcher_(dispatcher)
{
    timer_ = new QTimer(this);
    timer_->setInterval(1);
    connect(timer_, &QTimer::timeout, this, &LinkPoller::onTick);
    connect(&dispatcher_, &ReceiveDispatcher::linkLost, this, &LinkPoller::stopWatching);
    portChanged();
}

LinkPoller::~LinkPoller() = default;

void LinkPoller::stopWatching()
{
    timer_->stop();
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    emptyWakeUps_ = 0;
    ticksPolled_ = 0;
}

void LinkPoller::portChanged()
{
    stopWatching();
    SerialPort *port = dispatcher_.port();
    if (!port || !port->Opened())
        return; // nothing can arrive until a new link is set
    if (!watchDescriptor())
        timer_->start();
    // Text that came before we were watching would otherwise wait for more.
    dispatcher_.DispatchReceived();
}

bool LinkPoller::watchDescriptor()
{
    SerialPort *port = dispatcher_.port();
    const int fd = port ? port->readNotifyHandle() : -1;
    if (fd < 0)
        return false;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LinkPoller::onReadable);
    notifier_->setEnabled(true);
    return true;
}

LinkPoller::Mode LinkPoller::mode() const
{
    if (notifier_ && notifier_->isEnabled())
        return Mode::Notifier;
    if (timer_->isActive())
        return Mode::Timer;
    return Mode::Idle;
}

void LinkPoller::onReadable()
{
    const quint64 before = dispatcher_.bytesReceived();
    dispatcher_.DispatchReceived();
    SerialPort *port = dispatcher_.port();
    if (!port || !port->Opened()) {
        // The device went away and the port closed itself; its descriptor is
        // gone, so stop watching it.
        stopWatching();
        return;
    }
    if (dispatcher_.bytesReceived() != before) {
        emptyWakeUps_ = 0;
        return;
    }
    if (++emptyWakeUps_ >= kSpuriousWakeUpLimit) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
        timer_->start();
    }
}

void LinkPoller::onTick()
{
    dispatcher_.DispatchReceived();
    SerialPort *port = dispatcher_.port();
    if (!port || !port->Opened()) {
        stopWatching();
        return;
    }
    if (port->readNotifyHandle() >= 0 && ++ticksPolled_ >= kTicksBeforeNotifierRetry) {
        ticksPolled_ = 0;
        timer_->stop();
        emptyWakeUps_ = 0;
        watchDescriptor();
    }
}

std::function<void()> MakeEventLoopYield(int wakeUpMs)
{
    // One wake-up timer shared by every call; made on first use so that the
    // function can be made before the application object.
    auto timer = std::make_shared<QPointer<QTimer>>();
    return [timer, wakeUpMs] {
        if (!*timer) {
            *timer = new QTimer(QCoreApplication::instance());
            (*timer)->setSingleShot(true);
            (*timer)->setTimerType(Qt::PreciseTimer);
        }
        if (!(*timer)->isActive())
            (*timer)->start(wakeUpMs);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
}
