/*
 * Simulates the medium programmer. Command lines build a name, key list and transfer kind the way
 * the lock does, and "A", "F" and "N" start a write, header read or contents read. Each job is due
 * at jobDueMs_. advance(nowMs) turns due jobs into replies stamped with their scheduled time, but
 * only while a medium is inserted; apply and remove insert or take it out. Because every command
 * clears job_ first, a new line cancels any job still running.
 */
#include "sim/medium_programmer.h"

#include "sim/lock_unit.h"
#include "sim/sim_util.h"

#include <utility>

namespace sim {

MediumProgrammer::MediumProgrammer() : name_(20, ' ') {}

QByteArray MediumProgrammer::command(const QByteArray &line, qint64 nowMs)
{
    job_ = Job::None;
    if (line == "V") {
        // A new set of keys starts without the name of the last one.
        keys_.clear();
        name_ = QByteArray(20, ' ');
        return Ok;
    }
    if (line.startsWith("O=")) {
        name_ = fixName(line.mid(2));
        return Ok;
    }
    if (line.startsWith("Z=")) {
        const QByteArray id = line.mid(2);
        // The limit is the smaller of the test capacity and the lock's MaxKeys.
        if (!isKeyId(id) || keys_.size() >= qMin(capacity_, LockUnit::MaxKeys))
            return Refused;
        keys_.append(id.toUpper());
        return Ok;
    }
    if (line.startsWith("T=")) {
        const QByteArray kind = line.mid(2);
        if (kind != "1" && kind != "2" && kind != "3")
            return Refused;
        transferKind_ = kind.toInt();
        return Ok;
    }
    if (line == "A") {
        if (transferKind_ == 0)
            return Refused;
        job_ = Job::Write;
        // Only kind 1 writes keys after the header. The byte count is turned into 32-byte pages,
        // rounded up, so 70 bytes make 3 pages.
        const qsizetype bytes =
            TransferMedium::HeaderSize + (transferKind_ == 1 ? keys_.size() * TransferMedium::KeyBytes : 0);
        pagesLeft_ = int((bytes + 31) / 32);
    } else if (line == "F") {
        job_ = Job::ReadHeader;
    } else if (line == "N") {
        job_ = Job::ReadContents;
    } else {
        // The job was already cleared above, so an unknown line also cancels a pending one.
        return Refused;
    }
    restartJob(nowMs);
    if (job_ == Job::Write || job_ == Job::ReadContents) {
        // A stall set for the next job is used once. For a multi-page write it waits until after
        // the first page.
        stallMs_ = std::exchange(stallNextMs_, 0);
        // Nothing to show before the pause: it comes first.
        if (job_ == Job::ReadContents || pagesLeft_ == 1)
            jobDueMs_ += std::exchange(stallMs_, 0);
    }
    // Nothing is sent now; the replies come from advance().
    return {};
}

QList<TimedText> MediumProgrammer::advance(qint64 nowMs)
{
    QList<TimedText> out;
    // Without a medium the job waits, and its due time is kept.
    while (job_ != Job::None && medium_ && jobDueMs_ <= nowMs) {
        const qint64 at = jobDueMs_;
        switch (job_) {
        case Job::ReadHeader:
            out.append({headerReply(), at});
            job_ = Job::None;
            break;
        case Job::ReadContents:
            out.append({contentsReply(), at});
            job_ = Job::None;
            break;
        case Job::Write:
            // One page written.
            out.append({"*", at});
            // After the last page the medium gets its header and keys, and "Ok" follows at the
            // same instant.
            if (--pagesLeft_ == 0) {
                finishWrite();
                out.append({Ok, at});
                job_ = Job::None;
            } else {
                // Lifted off after the first page: the write pauses.
                jobDueMs_ += PageWriteMs + std::exchange(stallMs_, 0);
            }
            break;
        case Job::None:
            break;
        }
    }
    return out;
}

qint64 MediumProgrammer::nextDueMs() const
{
    if (job_ == Job::None || !medium_)
        return -1;
    return jobDueMs_;
}

void MediumProgrammer::restartJob(qint64 nowMs)
{
    // A write shows its first "*" one page time later; reads are due at once.
    jobDueMs_ = nowMs + (job_ == Job::Write ? PageWriteMs : 0);
}

void MediumProgrammer::apply(const TransferMedium &medium, qint64 nowMs)
{
    medium_ = medium;
    // Inserting a medium restarts the pending job's timer from the moment of insertion.
    if (job_ != Job::None)
        restartJob(nowMs);
}

std::optional<TransferMedium> MediumProgrammer::remove()
{
    std::optional<TransferMedium> taken = std::move(medium_);
    // A moved-from optional stays engaged, so the reset is what leaves the slot empty.
    medium_.reset();
    return taken;
}

void MediumProgrammer::patchMedium(int at, char value)
{
    if (medium_ && at >= 0 && at < medium_->memory.size())
        medium_->memory[at] = value;
}

void MediumProgrammer::setName(const QByteArray &name)
{
    name_ = fixName(name);
}

QByteArray MediumProgrammer::headerReply() const
{
    QByteArray lead;
    switch (headerLead_) {
    case HeaderLead::Short:
        lead = "#\r\n";
        break;
    case HeaderLead::Long:
        lead = "ZOR PPM v2.1\r\nPM 8192 B\r\n";
        break;
    case HeaderLead::Split: {
        const MediumHeader h = medium_->header();
        // Control characters in the type byte are shown as '?'.
        lead = QByteArray(1, h.type >= ' ' ? h.type : '?') + "\r\n" + fixName(h.name) + "\r\n";
        break;
    }
    }
    return lead + hexLines(medium_->memory.left(TransferMedium::HeaderSize)) + (headerOkLine_ ? Ok : QByteArray());
}

QByteArray MediumProgrammer::contentsReply() const
{
    const MediumHeader h = medium_->header();
    qsizetype bytes = 0;
    if (h.type == '2') {
        bytes = LockUnit::ImageSize;
    } else {
        // A key count above MaxKeys is read as 0. Two keys share one 16-byte line, so 5 keys give
        // 48 bytes after the header, while a register medium sends the whole image.
        const int keys = (h.keyCount <= LockUnit::MaxKeys) ? h.keyCount : 0;
        bytes = TransferMedium::HeaderSize + qsizetype((keys + 1) / 2) * 16;
    }
    QByteArray data = medium_->memory.left(bytes);
    // An odd key count leaves half a line: the reader ignores it.
    if (h.type != '2' && bytes > TransferMedium::HeaderSize && (h.keyCount % 2) == 1)
        data.replace(data.size() - 8, 8, QByteArray(8, '\xFF'));
    return "#\r\n" + hexLines(data) + Ok;
}

void MediumProgrammer::finishWrite()
{
    MediumHeader h;
    h.name = name_;
    // The type byte becomes '1', '2' or '3'; only kind 1 carries keys.
    h.type = char('0' + transferKind_);
    // Keys for the lock are ready to use; a medium prepared to fetch something
    // becomes valid only when the lock has filled it.
    h.valid = transferKind_ == 1;
    medium_->writeKeys(h, transferKind_ == 1 ? keys_ : QList<QByteArray>());
}

} // namespace sim
