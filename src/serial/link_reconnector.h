#pragma once

#include "core/serial_port.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;
class ReceiveDispatcher;

// Brings the serial link back by itself. When the port has gone away (a USB
// adapter pulled out, the device closed at the other end) or is not open, it
// looks for the device under the same name twice a second and reopens it as
// soon as it is there again; /dev/serial/by-id names and other links are
// followed, so the adapter may come back under another ttyUSB number. While
// the link is open it does nothing at all.
class LinkReconnector : public QObject {
    Q_OBJECT
public:
    // Opens a port by its stored name: null and a failure text when it cannot.
    using Opener = std::function<std::unique_ptr<SerialPort>(const QString &name, QString *failure)>;
    // Makes the reopened port the program's link (the dispatcher and the
    // poller follow through the program's usual replacement).
    using Installer = std::function<void(std::unique_ptr<SerialPort>)>;

    static constexpr int kLookIntervalMs = 500;

    LinkReconnector(ReceiveDispatcher &dispatcher, Opener open, Installer install, QObject *parent = nullptr);

    // The name to bring back, when no port has ever been open under it.
    void setPortName(const QString &name) { name_ = name; }
    QString portName() const;
    bool connected() const;
    // Looks at the link now: starts or stops looking for the device. Call
    // after the link was replaced by other means (the configuration dialog).
    void refresh();
    // One look for the device (what the timer does).
    void lookForDevice();
    bool looking() const;

signals:
    void connectionChanged(bool connected, const QString &portName);

private:
    void report();

    ReceiveDispatcher &dispatcher_;
    Opener open_;
    Installer install_;
    QTimer *timer_;
    QString name_;
    int lastShown_ = -1; // -1 never reported, else 0 or 1
};
