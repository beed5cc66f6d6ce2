#include "serial/link_reconnector.h"

#include "serial/port_names.h"
#include "serial/receive_dispatcher.h"

#include <QFileInfo>
#include <QTimer>

LinkReconnector::LinkReconnector(ReceiveDispatcher &dispatcher, Opener open, Installer install, QObject *parent)
    : QObject(parent), dispatcher_(dispatcher), open_(std::move(open)), install_(std::move(install)),
      timer_(new QTimer(this))
{
    timer_->setInterval(kLookIntervalMs);
    // A coarse timer: nobody needs the port back to the millisecond, and the
    // system may bundle these wake-ups with others.
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &LinkReconnector::lookForDevice);
    connect(&dispatcher_, &ReceiveDispatcher::linkLost, this, &LinkReconnector::refresh);
}

QString LinkReconnector::portName() const
{
    const QString current = dispatcher_.portName();
    return current.isEmpty() ? name_ : current;
}

bool LinkReconnector::connected() const
{
    return dispatcher_.linkOpen();
}

bool LinkReconnector::looking() const
{
    return timer_->isActive();
}

void LinkReconnector::refresh()
{
    if (connected())
        timer_->stop();
    else if (!timer_->isActive() && !portName().isEmpty())
        timer_->start();
    report();
}

void LinkReconnector::lookForDevice()
{
    if (connected()) {
        refresh();
        return;
    }
    const QString name = portName();
    const QString path = DevicePathForPortName(name);
    // Opening is tried only once the device file is there again.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QString failure;
    std::unique_ptr<SerialPort> port = open_ ? open_(name, &failure) : nullptr;
    if (!port)
        return; // there but not ready yet (udev still setting it up): the next look
    install_(std::move(port));
    refresh();
}

void LinkReconnector::report()
{
    const int now = connected() ? 1 : 0;
    if (now == lastShown_)
        return;
    lastShown_ = now;
    emit connectionChanged(now == 1, portName());
}
