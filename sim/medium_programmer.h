#pragma once

#include "sim/transfer_medium.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace sim {

// Output that a device produces on its own time, with the moment it is due.
struct TimedText {
    QByteArray bytes;
    qint64 atMs = 0;
};

// The transfer-medium programmer. It keeps a name, a key buffer and the kind of
// transfer, and reads and writes the medium applied to its probe. Commands that
// need the medium ("@A", "@F", "@N") wait for it to be applied; any new command
// cancels such a wait.
class MediumProgrammer {
public:
    // Time to write one 32-byte page of the medium; one "*" goes out per page.
    static constexpr qint64 PageWriteMs = 40;

    MediumProgrammer();

    // One command line without "@" and line end, received at nowMs. Returns the
    // immediate reply; replies that wait for the medium come from advance().
    QByteArray command(const QByteArray &line, qint64 nowMs);
    // Runs the pending medium job up to nowMs and returns what it sent.
    QList<TimedText> advance(qint64 nowMs);
    // The moment the pending job next sends something, or -1.
    qint64 nextDueMs() const;
    bool busy() const { return job_ != Job::None; }

    bool hasMedium() const { return medium_.has_value(); }
    const std::optional<TransferMedium> &medium() const { return medium_; }
    // Puts a medium on the probe (a job waiting for it goes on from nowMs).
    void apply(const TransferMedium &medium, qint64 nowMs);
    // Takes the medium off the probe; a write in progress pauses until it is back.
    std::optional<TransferMedium> remove();

    QByteArray name() const { return name_; }
    void setName(const QByteArray &name);
    QList<QByteArray> keys() const { return keys_; }
    void setKeys(const QList<QByteArray> &ids) { keys_ = ids; }
    int transferKind() const { return transferKind_; }
    void setTransferKind(int kind) { transferKind_ = kind; }
    // The next "@A" or "@N" acts as if the medium were lifted off the probe
    // for ms: "@A" after its first page, "@N" before it sends anything.
    void stallNext(qint64 ms) { stallNextMs_ = ms; }
    qint64 stallArmed() const { return stallNextMs_; }
    // Overwrites one byte of the medium on the probe.
    void patchMedium(int at, char value);
    // The lines "@F" sends before the two header lines: one line of one
    // character (Short), "ZOR PPM v2.1" and "PM 8192 B" (Long, a later
    // firmware), or the medium type on a line of its own followed by the
    // 20-character name (Split: the same 21 characters, cut elsewhere).
    enum class HeaderLead { Short, Long, Split };
    HeaderLead headerLead() const { return headerLead_; }
    void setHeaderLead(HeaderLead lead) { headerLead_ = lead; }
    bool longHeaderReply() const { return headerLead_ == HeaderLead::Long; }
    void setLongHeaderReply(bool on) { headerLead_ = on ? HeaderLead::Long : HeaderLead::Short; }
    // "@F" closes its answer with an "OK" line after the header.
    bool headerOkLine() const { return headerOkLine_; }
    void setHeaderOkLine(bool on) { headerOkLine_ = on; }
    // How many keys the key buffer takes (a "@Z=" beyond it is answered "ERR").
    void setCapacity(int keys) { capacity_ = keys; }

private:
    enum class Job { None, Write, ReadHeader, ReadContents };

    QByteArray headerReply() const;
    QByteArray contentsReply() const;
    void finishWrite();
    void restartJob(qint64 nowMs);

    QByteArray name_;
    QList<QByteArray> keys_;
    int transferKind_ = 0;
    HeaderLead headerLead_ = HeaderLead::Short;
    bool headerOkLine_ = false;
    int capacity_ = 511;
    std::optional<TransferMedium> medium_;

    Job job_ = Job::None;
    qint64 jobDueMs_ = 0;
    int pagesLeft_ = 0;
    qint64 stallNextMs_ = 0;
    qint64 stallMs_ = 0;
};

} // namespace sim
