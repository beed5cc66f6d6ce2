#include "serial/receive_dispatcher.h"

#include "core/log_categories.h"
#include "storage/windows1250.h"

#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Marks a pass of the line splitter, so that a hook which lets the event loop
// run cannot start a second pass over the same buffer.
class SplitGuard {
public:
    explicit SplitGuard(bool &flag) : flag_(flag) { flag_ = true; }
    ~SplitGuard() { flag_ = false; }

private:
    bool &flag_;
};

} // namespace

// The line carries the same code page as the files, one byte a character.
QString DecodeLineText(const QByteArray &bytes)
{
    return Windows1250::decode(bytes);
}

QByteArray EncodeLineText(const QString &text)
{
    return Windows1250::encode(text);
}

ReceiveDispatcher::ReceiveDispatcher(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

void ReceiveDispatcher::setPort(SerialPort *port)
{
    if (port_)
        lastPortName_ = port_->portname();
    port_ = port;
    // Half a line from the old port must not be glued to the new one's first.
    LineBuffer.clear();
}

bool ReceiveDispatcher::linkOpen() const
{
    return port_ && port_->Opened();
}

void ReceiveDispatcher::countOther(const QString &line)
{
    ++otherLines_;
    lastOtherLine_ = line;
}

void ReceiveDispatcher::DispatchReceived()
{
    if (!port_)
        return;
    // A failure inside one pass (a hook that throws) ends that pass only.
    try {
        const bool wasOpen = port_->Opened();
        const QByteArray bytes = port_->CommInput();
        noticeLinkLoss(wasOpen);
        if (bytes.isEmpty())
            return;
        bytesReceived_ += static_cast<quint64>(bytes.size());
        lastReceivedAt_ = clock_.monotonicSeconds();
        HandleReceived(DecodeLineText(bytes));
    } catch (const std::exception &e) {
        qCInfo(zorSerial()) << "receive pass ended by an error:" << e.what();
    } catch (...) {
        qCInfo(zorSerial()) << "receive pass ended by an unknown error";
    }
}

void ReceiveDispatcher::HandleLines(const QString &text)
{
    if (text.isEmpty())
        return;
    LineBuffer += text;
    if (LineBuffer.size() > kLineLimit)
        LineBuffer.clear();
    if (!splitting_)
        splitLines();
}

void ReceiveDispatcher::HandleReceived(const QString &text)
{
    if (text.isEmpty())
        return;
    if (onReceivedText)
        onReceivedText(text);

    if (CaptureOn) {
        // A piece that would reach the limit is dropped whole.
        if (CaptureBuffer.size() + text.size() < kCaptureLimit)
            CaptureBuffer += text;
        return;
    }

    LineBuffer += text;
    if (LineBuffer.size() > kLineLimit)
        LineBuffer.clear(); // a chattering line: start over rather than grow
    if (splitting_)
        return; // the pass already running picks the new text up
    splitLines();
}

void ReceiveDispatcher::splitLines()
{
    SplitGuard guard(splitting_);
    for (;;) {
        qsizetype pos = LineBuffer.indexOf(kCrLf);
        if (pos < 0)
            return;
        const bool ok = LineBuffer.startsWith(QLatin1String("OK"));
        if (ok)
            ReplyOk = true;

        // Whatever comes before a key report, complete lines or not, is dropped.
        const qsizetype k = LineBuffer.indexOf(QLatin1String("K="));
        if (k > 0) {
            // An answer lost this way still counts: nobody may take the next
            // one for it.
            if (ok)
                ++okLines_;
            else if (pos < k)
                countOther(LineBuffer.left(pos));
            LineBuffer.remove(0, k);
            pos = LineBuffer.indexOf(kCrLf);
            if (pos < 0)
                return;
        }

        // A key report needs more than 20 characters in the buffer from "K=" on,
        // and its 16 identifier characters must lie within its own line: a short
        // "K=" line followed by more text must not yield an identifier that
        // runs across the line end.
        QString key;
        if (LineBuffer.startsWith(QLatin1String("K=")) && LineBuffer.size() > 20 && pos >= 18)
            key = LineBuffer.mid(2, 16);
        if (!LineBuffer.startsWith(QLatin1String("K="))) {
            if (ok)
                ++okLines_;
            else if (pos > 0)
                countOther(LineBuffer.left(pos));
        }
        LineBuffer.remove(0, pos + 2);

        if (!key.isEmpty()) {
            TouchedKeyId = key;
            if (KeyPropertiesOpen && onKeyPropertiesKey)
                onKeyPropertiesKey(TouchedKeyId);
            if (KeySearchOpen && onKeySearchKey)
                onKeySearchKey(TouchedKeyId);
            if (onTouchedKey)
                onTouchedKey(TouchedKeyId);
        }
    }
}

bool ReceiveDispatcher::SendCommand(const QString &command)
{
    const QString line = QLatin1Char('@') + command + kCrLf;
    if (onSentText)
        onSentText(line);
    if (!port_)
        return false;
    const bool wasOpen = port_->Opened();
    port_->CommOutput(EncodeLineText(line));
    noticeLinkLoss(wasOpen);
    return wasOpen && port_->Opened();
}

void ReceiveDispatcher::SendRaw(const QString &text)
{
    if (port_ && !text.isEmpty()) {
        const bool wasOpen = port_->Opened();
        port_->CommOutput(EncodeLineText(text));
        noticeLinkLoss(wasOpen);
    }
}

void ReceiveDispatcher::noticeLinkLoss(bool wasOpen)
{
    if (wasOpen && port_ && !port_->Opened()) {
        ++linkLosses_;
        qCInfo(zorSerial()) << "port" << port_->portname() << "lost";
        // Half a key report cut off by the loss would be glued to the first
        // line after the port comes back.
        LineBuffer.clear();
        emit linkLost();
    }
}

ReceiveDispatcher::WaitEnd ReceiveDispatcher::WaitUntil(float seconds, const std::function<bool()> &done,
                                                        const std::function<void()> &yield,
                                                        const std::function<bool()> &cancelled) const
{
    const Deadline d = MakeDeadline(seconds);
    for (;;) {
        if (done())
            return WaitEnd::Done;
        if (DeadlinePassed(d))
            return WaitEnd::TimedOut;
        if (cancelled && cancelled())
            return WaitEnd::Cancelled;
        yield();
        // A click on Cancel handled by that yield ends the wait before anything
        // else happens, even if a reply came in the same turn.
        if (cancelled && cancelled())
            return WaitEnd::Cancelled;
    }
}

bool ReceiveDispatcher::WaitForReply(float seconds, const std::function<void()> &yield,
                                     const std::function<bool()> &cancelled)
{
    const WaitEnd end = WaitUntil(
        seconds, [this] { return ReplyOk; }, yield, cancelled);
    return end != WaitEnd::Cancelled && ReplyOk;
}
