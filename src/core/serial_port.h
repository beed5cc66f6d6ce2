#pragma once

#include <QByteArray>
#include <QString>

// The line to a control unit or the programmer. The real one is claComm6_9 on a
// tty; tests wire an in-memory port to the simulated devices.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool Opened() const = 0;
    // Everything that has arrived since the last call; never waits.
    virtual QByteArray CommInput() = 0;
    // Writes every byte; nothing for an empty text or a closed port.
    virtual void CommOutput(const QByteArray &bytes) = 0;
    // The name as stored in the settings ("Com2", "/dev/ttyUSB0", ...).
    virtual QString portname() const = 0;
    // A descriptor that becomes readable when bytes arrive, or -1 when the port
    // cannot tell (then the caller has to poll).
    virtual int readNotifyHandle() const { return -1; }
};
