#pragma once

#include "core/clock.h"
#include "core/serial_port.h"
#include "serial/deadline.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

// Turns what arrives on the serial line into replies and probe events, and
// holds the reply state every transfer shares. One instance lives for the
// whole run; the main window feeds it, the transfers read and clear it.
//
// Outside capture mode received text is split into CR LF lines: a line that
// begins with "OK" sets ReplyOk, a "K=" line reports a touched key, anything
// else is dropped. In capture mode the text is collected raw for the transfer
// that switched it on.
class ReceiveDispatcher : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kCaptureLimit = 30000; // CaptureBuffer stays below this
    static constexpr qsizetype kLineLimit = 3000;     // LineBuffer is emptied above this

    explicit ReceiveDispatcher(const Clock &clock, QObject *parent = nullptr);

    // The link can be replaced (configuration dialog); null means no link.
    void setPort(SerialPort *port);
    SerialPort *port() const { return port_; }

    // Reply state, shared with the transfers.
    bool ReplyOk = false;
    bool CaptureOn = false;
    QString CaptureBuffer;
    QString LineBuffer;
    QString TouchedKeyId;
    bool KeyPropertiesOpen = false;
    bool KeySearchOpen = false;

    // Where a touched key goes: the key-properties box, the key-search box
    // (each only while its flag is set) and the main window (always).
    std::function<void(const QString &)> onKeyPropertiesKey;
    std::function<void(const QString &)> onKeySearchKey;
    std::function<void(const QString &)> onTouchedKey;
    // The communication window: everything received, as it arrived, and every
    // command sent by SendCommand.
    std::function<void(const QString &)> onReceivedText;
    std::function<void(const QString &)> onSentText;

    // Reads what has arrived on the link and handles it. Never waits.
    void DispatchReceived();
    // Handles one received piece as DispatchReceived does; the link is not read.
    void HandleReceived(const QString &text);
    // Splits text into lines and counts them as if it had just arrived
    // outside capture mode; for the rest of a capture that belongs to the
    // exchange that follows it. Nothing is echoed to the communication window.
    void HandleLines(const QString &text);

    // Writes "@" + command + CR LF. No answer is awaited. False when there is
    // no open port to write to, or the port went away while writing.
    bool SendCommand(const QString &command);
    // Writes text as it stands (the communication window's typed characters).
    void SendRaw(const QString &text);

    Deadline MakeDeadline(float seconds) const { return ::MakeDeadline(clock_, seconds); }
    bool DeadlinePassed(Deadline d) const { return ::DeadlinePassed(clock_, d); }
    const Clock &clock() const { return clock_; }

    enum class WaitEnd { Done, TimedOut, Cancelled };
    // The waiting loop: until done() or the deadline `seconds` from now, letting
    // the rest of the program run once (yield) between checks. Ends at once
    // when cancelled() turns true, also right after a yield.
    WaitEnd WaitUntil(float seconds, const std::function<bool()> &done, const std::function<void()> &yield,
                      const std::function<bool()> &cancelled) const;
    // Waits for ReplyOk; the result is ReplyOk (false also when cancelled).
    bool WaitForReply(float seconds, const std::function<void()> &yield, const std::function<bool()> &cancelled);

    // Bytes read from the link so far (lets a watcher tell a real wake-up from a spurious one).
    quint64 bytesReceived() const { return bytesReceived_; }
    // When the last of them arrived, on the monotonic clock; a very early
    // moment when nothing has arrived yet.
    double lastReceivedAt() const { return lastReceivedAt_; }

    // Answers counted so far, so that a transfer can match them against its
    // commands: "OK" lines, and lines that are neither "OK" nor a key report
    // (text that a key report pushed out counts as one such line). Lines
    // collected in capture mode are not counted.
    quint64 okLines() const { return okLines_; }
    quint64 otherLines() const { return otherLines_; }
    // The last line counted in otherLines().
    QString lastOtherLine() const { return lastOtherLine_; }
    // How often the port has gone away under us (it closed itself on a read or a write).
    quint64 linkLosses() const { return linkLosses_; }
    // Whether there is an open port to talk to.
    bool linkOpen() const;
    // The name of the port in use (or last used), for messages.
    QString portName() const { return port_ ? port_->portname() : lastPortName_; }

signals:
    // The port closed itself during a read or a write (the device went away).
    void linkLost();

private:
    void splitLines();
    void noticeLinkLoss(bool wasOpen);

    const Clock &clock_;
    SerialPort *port_ = nullptr;
    void countOther(const QString &line);

    quint64 bytesReceived_ = 0;
    double lastReceivedAt_ = -1e9;
    quint64 okLines_ = 0;
    quint64 otherLines_ = 0;
    QString lastOtherLine_;
    quint64 linkLosses_ = 0;
    QString lastPortName_;
    bool splitting_ = false;
};

// Text on the line is one character per byte in the Windows-1250 code page.
QString DecodeLineText(const QByteArray &bytes);
// Characters the code page lacks go out as "?".
QByteArray EncodeLineText(const QString &text);
