#pragma once

#include "sim/lock_unit.h"
#include "sim/medium_programmer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

namespace sim {

// The serial line with the two devices behind it. Bytes written by the program
// go to whichever device is on the line; the line assembles them into command
// lines, and the replies come back paced like a 9600 bit/s wire (or at once)
// on a clock that the owner moves: the pty server from the real clock, tests
// from a fake one. Faults are injected here, between the devices and the wire.
class SimLine {
public:
    enum class Device { Lock, Programmer };
    enum class MediumPlace { None, InHand, OnProgrammer };

    // Wire time is counted in 1/960000 s: a millisecond is 960 units and one
    // character (10 bits at 9600 bit/s, about 1.04 ms) exactly 1000.
    static constexpr qint64 UnitsPerMs = 960;
    static constexpr qint64 UnitsPerChar = 1000;
    static constexpr qint64 DefaultLateMs = 3000;

    SimLine();

    LockUnit &lock() { return lock_; }
    const LockUnit &lock() const { return lock_; }
    MediumProgrammer &programmer() { return programmer_; }
    const MediumProgrammer &programmer() const { return programmer_; }

    Device connected() const { return connected_; }
    // Puts the other device on the line; what was on its way is lost.
    void connect(Device device);
    bool paced() const { return paced_; }
    void setPaced(bool on) { paced_ = on; }
    // Output handed over in pieces of at least this many bytes, as a USB
    // adapter collects them (the end of a reply goes at once); 0 for none.
    int chunk() const { return chunk_; }
    void setChunk(int bytes) { chunk_ = qMax(0, bytes); }

    qint64 nowMs() const { return nowUnits_ / UnitsPerMs; }
    qint64 nowUnits() const { return nowUnits_; }
    // Moves the clock forward (never back) and lets the devices act. The line
    // keeps time in wire units, so a command is complete exactly when its last
    // character has arrived, not at the next whole millisecond.
    void advanceTo(qint64 nowMs) { advanceToUnits(nowMs * UnitsPerMs); }
    void advanceToUnits(qint64 nowUnits);
    void advance(qint64 ms) { advanceToUnits(nowUnits_ + ms * UnitsPerMs); }

    // Bytes from the program, at the current time.
    void receive(const QByteArray &bytes);
    // The bytes that have left the device by now.
    QByteArray takeOutput();
    bool hasPendingOutput() const { return !queue_.isEmpty() || !held_.isEmpty(); }
    // The next moment at which takeOutput() or a device has something new, or -1.
    qint64 nextDueUnits() const;
    qint64 nextDueMs() const
    {
        const qint64 due = nextDueUnits();
        return due < 0 ? -1 : (due + UnitsPerMs - 1) / UnitsPerMs;
    }

    // The probe of the lock: returns the "K=" line, which goes out when the lock
    // is on the line.
    QByteArray touch(const QByteArray &id, int vote = LockUnit::VoteYes);

    // The one transfer medium.
    MediumPlace mediumPlace() const;
    const TransferMedium *medium() const;
    void newMedium();    // a blank medium, in hand
    bool applyMedium();  // from the hand onto the programmer's probe
    bool removeMedium(); // from the probe into the hand
    // Takes the medium (off the probe if needed) to the lock's probe; it ends in the hand.
    std::optional<LockUnit::MediumOutcome> carryMedium();
    void setMedium(std::optional<TransferMedium> medium, MediumPlace place);
    // Overwrites one byte of the medium, wherever it is; false without one.
    bool patchMedium(int at, char value);

    // One-shot faults, each for the next reply (the output of the next command)
    // or the next line going out.
    void dropNextReply() { dropNext_ = true; }
    void garbleNextLine() { garbleNext_ = true; }
    void cutNextReply(int keepChars = -1)
    {
        cutNext_ = keepChars < 0 ? -1 : keepChars;
        cutArmed_ = true;
    }
    // The next reply, or the next reply to a command beginning with `command`
    // ("V", "T=", ...), leaves ms late; replies after it queue behind it.
    void delayNextReply(qint64 ms = DefaultLateMs, const QByteArray &command = {})
    {
        lateNext_ = ms;
        lateOn_ = command;
    }
    // The next reply in lower case.
    void lowerNextReply() { lowerNext_ = true; }
    // One hexadecimal digit of a middle line of the next reply turns into
    // another digit: still hexadecimal, but no longer what was sent.
    void flipNextReplyDigit() { flipNext_ = true; }
    // The next reply sends its last line twice.
    void repeatNextReplyLine() { extraNext_ = true; }
    // One line in the middle of the next reply loses its last character.
    void shortenNextReplyLine() { shortNext_ = true; }
    // The faults armed for the next reply wait for the reply to a command
    // beginning with `command` instead; empty aims them at the next reply again.
    void aimFaultsAt(const QByteArray &command) { faultsOn_ = command; }
    // How long a device works on a command before its answer starts: for
    // every command, or for those beginning with `command` ("V", "Z=", ...);
    // 0 removes the setting. Commands are worked on one after another, so a
    // slow one holds up the answers of those sent after it.
    void setProcessingMs(qint64 ms, const QByteArray &command = {});
    qint64 processingMs(const QByteArray &command) const;
    QString processingText() const;
    // After the next command beginning with `after` ("F"), the medium on the
    // programmer's probe is exchanged, before the command that follows it is
    // carried out, for one a lock named `name` filled: same kind, other keys.
    void swapMediumAfter(const QByteArray &after, const QByteArray &name)
    {
        swapAfter_ = after;
        swapName_ = name;
        swapDue_ = false;
    }
    // Bytes from the device on the line, as they stand (half a line before a hang-up).
    void sendRaw(const QByteArray &bytes);
    // A silent line: nothing is carried out and nothing answered until switched back.
    void setSilent(bool on) { silent_ = on; }
    bool silent() const { return silent_; }
    void clearFaults();
    QStringList armedFaults() const;

    // Every command line received (as sent, without its line end), oldest first.
    QList<QByteArray> commandLog() const { return commandLog_; }
    void clearCommandLog() { commandLog_.clear(); }

private:
    struct Chunk {
        QByteArray bytes;
        qint64 readyUnits = 0;
    };
    struct ReplyFaults {
        bool drop = false;
        bool cut = false;
        int keep = -1;
        qint64 lateMs = 0;
        bool shortLine = false;
        bool lower = false;
        bool flip = false;
        bool extra = false;
    };

    void dispatch(const QByteArray &line);
    void feed(const QByteArray &bytes);
    void deliverInput();
    void runProgrammer();
    void queue(QByteArray bytes, Device source, int replyId, qint64 atUnits);

    LockUnit lock_;
    MediumProgrammer programmer_;
    std::optional<TransferMedium> inHand_ = TransferMedium();

    Device connected_ = Device::Lock;
    bool paced_ = false;
    int chunk_ = 0;
    QByteArray held_;
    qint64 nowUnits_ = 0;

    QByteArray inputLine_;
    // Paced input still on the wire; its last character arrives at inputFreeUnits_.
    QByteArray inputOnWire_;
    qint64 inputFreeUnits_ = 0;
    // When the character being fed arrived; replies start from there.
    qint64 lineEndUnits_ = 0;
    QList<Chunk> queue_;
    qint64 wireFreeUnits_ = 0;

    int lastReplyId_ = 0;
    int programmerReplyId_ = 0;
    QHash<int, ReplyFaults> replyFaults_;
    bool dropNext_ = false;
    bool garbleNext_ = false;
    bool cutArmed_ = false;
    int cutNext_ = -1;
    qint64 lateNext_ = 0;
    QByteArray lateOn_;
    QByteArray faultsOn_;
    bool shortNext_ = false;
    bool lowerNext_ = false;
    bool flipNext_ = false;
    bool extraNext_ = false;
    bool silent_ = false;

    QList<QByteArray> commandLog_;

    QHash<QByteArray, qint64> processingMs_;
    qint64 busyUntilUnits_ = 0;
    QByteArray swapAfter_;
    QByteArray swapName_;
    bool swapDue_ = false;
    void swapMedium();
};

} // namespace sim
