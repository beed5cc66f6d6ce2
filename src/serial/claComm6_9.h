#pragma once

#include "core/serial_port.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <termios.h>

// The serial port on a tty device: opened exclusively, raw, with the line
// settings below; reading hands out only what is already waiting.
//
// Line properties follow one rule: an unchanged value does nothing; on an open
// port the change goes to the device first and is kept only if the device
// takes it (a setter returns false and keeps the old value otherwise); on a
// closed port the value is just stored and applies at the next OpenPort.
//
// When the device goes away (adapter pulled, other end of a pseudo-terminal
// closed) CommInput/CommOutput close the port, so that Opened() turns false
// and readNotifyHandle() stops being readable forever. Whoever watches that
// descriptor must drop its notifier once Opened() is false.
class claComm6_9 : public SerialPort {
public:
    claComm6_9() = default;
    ~claComm6_9() override;
    claComm6_9(const claComm6_9 &) = delete;
    claComm6_9 &operator=(const claComm6_9 &) = delete;

    // Closes the port if open, then opens portname(); on failure the port is
    // closed and lastFailureText() says which step failed.
    bool OpenPort();
    void ClosePort();
    bool Opened() const override { return fd_ >= 0; }
    QString lastFailureText() const { return failureText_; }
    // Why the system refused the port (the device's path and the reason), when
    // it did; empty for failures of the program's own checks.
    QString lastSystemReason() const { return systemReason_; }

    QString portname() const override { return portname_; }
    // Stores the name; the port is not reopened.
    void setPortname(const QString &name) { portname_ = name; }

    int BaudRate() const { return baudRate_; }
    bool setBaudRate(int value);
    // Data bits, 5 to 8.
    int ByteSize() const { return byteSize_; }
    bool setByteSize(int value);
    // 0 none, 1 odd, 2 even, 3 mark, 4 space.
    int Parity() const { return parity_; }
    bool setParity(int value);
    // 0 one stop bit, 1 one and a half (5 data bits only), 2 two (6 to 8 data bits).
    int StopBits() const { return stopBits_; }
    bool setStopBits(int value);
    bool CheckParity() const { return checkParity_; }
    bool setCheckParity(bool value);
    // 0 off, 1 on, 2 handshake (driven on; a tty has no DTR handshake).
    int DtrControl() const { return dtrControl_; }
    bool setDtrControl(int value);
    // 0 off, 1 on, 2 handshake, 3 toggle (2 and 3 are driven on).
    int RtsControl() const { return rtsControl_; }
    bool setRtsControl(int value);

    QByteArray CommInput() override;
    void CommOutput(const QByteArray &bytes) override;
    int readNotifyHandle() const override { return fd_; }

private:
    bool fail(const QString &text);
    // Hands a changed copy of the line settings to the device; keeps it only
    // when the device took it.
    bool applyLineSettings(const termios &wanted);
    bool setModemLine(int line, bool on);
    // The device is gone: stop using it so nobody polls a dead descriptor.
    void dropDeadDevice() { ClosePort(); }

    int fd_ = -1;
    termios settings_{};
    QString failureText_;
    QString systemReason_;

    QString portname_ = QStringLiteral("Com1");
    int baudRate_ = 9600;
    int byteSize_ = 8;
    int parity_ = 0;
    int stopBits_ = 0;
    bool checkParity_ = false;
    int dtrControl_ = 0;
    int rtsControl_ = 0;
};

// The opener behind AppContext::openPort: a port at 9600 bits per second on the
// named device with DTR and RTS switched on. Returns null and the failure text
// when it cannot be opened.
std::unique_ptr<SerialPort> OpenSerialLink(const QString &name, QString *failureText);
