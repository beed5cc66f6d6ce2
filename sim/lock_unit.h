#pragma once

#include "sim/transfer_medium.h"

#include <QByteArray>
#include <QList>

namespace sim {

// A lock control unit: its name, key memory, event register and minute
// counter. It answers command lines and reports touches of its probe; which
// bytes reach the serial line is decided by SimLine.
class LockUnit {
public:
    static constexpr int RegisterRecords = 2540;
    static constexpr int ImageSize = 8160;
    // Slot 511 marks a record that was never written, so 511 keys fit.
    static constexpr int MaxKeys = 511;
    static constexpr qint64 MinuteMs = 60000;

    enum Vote { NoVote = 0, VoteNo = 1, VoteYes = 2, VoteCancel = 3 };

    struct Record {
        int slot = 511;
        int clock = 0;
        int vote = 0;
        bool written() const { return slot != 511; }
    };

    enum class MediumOutcome {
        NotPrepared,    // blank or unknown medium: nothing happens
        NameDiffers,    // keys for another lock: refused
        KeysTaken,      // the lock took the keys (and its name, when it had none)
        KeysCopied,     // the lock filled the medium with its keys
        RegisterCopied, // the lock filled the medium with its register image
    };

    LockUnit();

    // One command line without the leading "@" and the line end; the reply
    // bytes, CR LF included.
    QByteArray command(const QByteArray &line);

    // A key touches the probe. Returns the "K=" line; a key in the memory also
    // opens the door, which is recorded with the current minute and, in voting
    // mode, the vote.
    QByteArray touch(const QByteArray &id, int vote = VoteYes);

    // The transfer medium carried to the lock and touched to its probe.
    MediumOutcome touchMedium(TransferMedium &medium);

    // Time passes: the minute counter steps once per minute.
    void advanceTime(qint64 ms);

    QByteArray name() const { return name_; }
    void setName(const QByteArray &name);
    bool voting() const { return voting_; }
    void setVoting(bool on);
    int clockRange() const { return voting_ ? 8191 : 32767; }
    int counter() const { return counter_; }
    void setCounter(int value);
    void advanceMinutes(qint64 minutes);
    // A unit reset (a dip in the supply): the unit restarts from the counter
    // value it last saved, which it does every ten minutes, so the counter
    // falls back to the last multiple of ten.
    void resetUnit();
    // Whether the image's header carries the counter; without it the two
    // bytes read 255 255 and the newest record stands for the read-out.
    bool clockInHeader() const { return clockInHeader_; }
    void setClockInHeader(bool on) { clockInHeader_ = on; }
    int transferKind() const { return transferKind_; }
    void setTransferKind(int kind) { transferKind_ = kind; }

    QList<QByteArray> keys() const { return keys_; }
    void setKeys(const QList<QByteArray> &ids);
    // Upper-case identifiers; false when the memory is full or the text is no identifier.
    bool addKey(const QByteArray &id);
    // How many keys the memory takes (MaxKeys unless a test makes it smaller:
    // a "@Z=" beyond it is answered "ERR").
    int capacity() const { return capacity_; }
    void setCapacity(int keys) { capacity_ = qBound(0, keys, MaxKeys); }
    int slotOf(const QByteArray &id) const;

    int writeIndex() const { return writeIndex_; }
    void setWriteIndex(int index) { writeIndex_ = qBound(0, index, RegisterRecords - 1); }
    // The raw ring, 3 bytes per record in record order (7620 bytes).
    QByteArray ring() const { return ring_; }
    bool setRing(const QByteArray &bytes);
    Record record(int p) const;
    // Writes record W and moves W on. The clock reading is taken modulo the
    // counter range; the vote is kept only in voting mode.
    void recordEvent(int slot, int clock, int vote);
    // Records an event that happened `minutesAgo` minutes before now, in its
    // place in time: the ring keeps running oldest to newest, as it would had
    // the lock written the event at that moment. Returns the record number.
    int insertEvent(int slot, qint64 minutesAgo, int vote);
    // The written records newest first, each with its age in counter minutes
    // as the unit would tell it (a small rise going back is a reset).
    struct Aged {
        Record record;
        qint64 age = 0;
    };
    QList<Aged> recordsNewestFirst() const;
    int recordCount() const;

    // The 8160-byte image the unit sends for "@D" and copies to a medium.
    QByteArray registerImage() const;

private:
    QByteArray name_;
    QList<QByteArray> keys_;
    QByteArray ring_;
    int writeIndex_ = 0;
    int counter_ = 0;
    qint64 msIntoMinute_ = 0;
    bool voting_ = false;
    bool clockInHeader_ = true;
    int transferKind_ = 0;
    int capacity_ = MaxKeys;
};

} // namespace sim
