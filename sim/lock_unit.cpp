/*
 * Simulates the lock unit. Command lines edit or report its name, key memory and transfer kind,
 * and "D" dumps the register image. A probe touch looks the key up in the memory and, on a match,
 * stores a 3-byte record in a ring of RegisterRecords entries at writeIndex_, stamped with the
 * minute counter. advanceTime and advanceMinutes move that counter, which wraps at clockRange()+1.
 * recordsNewestFirst walks the ring back from writeIndex_ to give each record an age, and
 * insertEvent uses those ages to rebuild the ring with an event placed in its right position in
 * time.
 */
#include "sim/lock_unit.h"

#include "sim/sim_util.h"

namespace sim {

// The name starts as 20 spaces, which touchMedium treats as unnamed. Each 0xFF ring byte makes
// record() read slot 255+256=511, the unwritten marker.
LockUnit::LockUnit() : name_(20, ' '), ring_(RegisterRecords * 3, '\xFF') {}

QByteArray LockUnit::command(const QByteArray &line)
{
    // Only the key memory is emptied; the name and register stay.
    if (line == "V") {
        keys_.clear();
        return Ok;
    }
    if (line.startsWith("O=")) {
        name_ = fixName(line.mid(2));
        return Ok;
    }
    if (line.startsWith("Z=")) {
        return addKey(line.mid(2)) ? Ok : Refused;
    }
    if (line.startsWith("T=")) {
        const QByteArray kind = line.mid(2);
        if (kind != "1" && kind != "2" && kind != "3")
            return Refused;
        // The kind is only stored here, for transferKind().
        transferKind_ = kind.toInt();
        return Ok;
    }
    if (line == "P") {
        // The count is padded to three digits (7 keys give "007"), followed by one identifier per
        // line.
        QByteArray out = QByteArray::number(keys_.size()).rightJustified(3, '0') + "\r\n";
        for (const QByteArray &id : keys_)
            out += id + "\r\n";
        return out;
    }
    if (line == "S") {
        // The name line is what callers rely on; the status line after it is for people.
        return name_ + "\r\n" + Ok;
    }
    if (line == "D") {
        // No closing line: the reader counts the 510 data lines.
        return hexLines(registerImage());
    }
    return Refused;
}

QByteArray LockUnit::touch(const QByteArray &id, int vote)
{
    // Upper-casing makes lookup and reply case-insensitive; an unknown key leaves the register
    // untouched.
    const QByteArray upper = id.toUpper();
    const int slot = slotOf(upper);
    if (slot >= 0)
        recordEvent(slot, counter_, vote);
    // Two status characters follow the identifier, as on the real units:
    // " +" the door opened, " -" the key is not in the memory.
    return "K=" + upper + (slot >= 0 ? " +" : " -") + "\r\n";
}

LockUnit::MediumOutcome LockUnit::touchMedium(TransferMedium &medium)
{
    MediumHeader h = medium.header();
    switch (h.type) {
    case '1': {
        // A kind-1 medium must be valid, and a named lock takes its keys only when the names match
        // after fixName.
        if (!h.valid)
            return MediumOutcome::NotPrepared;
        const bool unnamed = name_.trimmed().isEmpty();
        if (!unnamed && fixName(h.name) != name_)
            return MediumOutcome::NameDiffers;
        if (unnamed)
            name_ = fixName(h.name);
        setKeys(medium.keys());
        return MediumOutcome::KeysTaken;
    }
    case '3': {
        MediumHeader out;
        out.name = name_;
        out.type = '3';
        out.registerIndex = writeIndex_;
        out.valid = true;
        medium.writeKeys(out, keys_);
        return MediumOutcome::KeysCopied;
    }
    // Type '2' is filled whatever its valid flag: the first ImageSize bytes of its memory are
    // overwritten with the image.
    case '2':
        medium.memory.replace(0, ImageSize, registerImage());
        return MediumOutcome::RegisterCopied;
    default:
        return MediumOutcome::NotPrepared;
    }
}

void LockUnit::advanceTime(qint64 ms)
{
    if (ms <= 0)
        return;
    // Milliseconds pile up and only whole minutes reach the counter, for example 50000 + 130000 =
    // 180000 gives 3 minutes with 0 left over. Non-positive steps are ignored.
    msIntoMinute_ += ms;
    if (msIntoMinute_ >= MinuteMs) {
        advanceMinutes(msIntoMinute_ / MinuteMs);
        msIntoMinute_ %= MinuteMs;
    }
}

void LockUnit::setName(const QByteArray &name)
{
    name_ = fixName(name);
}

void LockUnit::setVoting(bool on)
{
    voting_ = on;
    // Switching on voting narrows the range to 8191, so the mask keeps the counter valid, for
    // example 10000 & 8191 = 1808.
    counter_ &= clockRange();
}

void LockUnit::setCounter(int value)
{
    counter_ = value & clockRange();
}

void LockUnit::advanceMinutes(qint64 minutes)
{
    const qint64 span = qint64(clockRange()) + 1;
    // The double modulo keeps negative steps in range: counter 5 moved by -10 in a span of 32768
    // gives 32763.
    counter_ = int(((counter_ + minutes) % span + span) % span);
}

void LockUnit::resetUnit()
{
    // For example, 1237 falls back to 1230.
    counter_ -= counter_ % 10;
}

void LockUnit::setKeys(const QList<QByteArray> &ids)
{
    keys_.clear();
    for (const QByteArray &id : ids)
        addKey(id);
}

bool LockUnit::addKey(const QByteArray &id)
{
    // Positions matter (a record names a slot), so a repeated key takes a slot
    // of its own like any other.
    if (!isKeyId(id) || keys_.size() >= capacity_)
        return false;
    keys_.append(id.toUpper());
    return true;
}

int LockUnit::slotOf(const QByteArray &id) const
{
    // indexOf gives the first matching slot, or -1 when the key is absent.
    return int(keys_.indexOf(id.toUpper()));
}

bool LockUnit::setRing(const QByteArray &bytes)
{
    if (bytes.size() != RegisterRecords * 3)
        return false;
    ring_ = bytes;
    return true;
}

LockUnit::Record LockUnit::record(int p) const
{
    Record r;
    if (p < 0 || p >= RegisterRecords)
        return r;
    const quint8 b1 = static_cast<quint8>(ring_.at(p * 3));
    const quint8 b2 = static_cast<quint8>(ring_.at(p * 3 + 1));
    const quint8 b3 = static_cast<quint8>(ring_.at(p * 3 + 2));
    // The slot's ninth bit is the top bit of the second byte. With voting off, b1=0x05, b2=0x81,
    // b3=0x02 read as slot 261 and clock 258. With voting on, bits 5–6 hold the vote and only 5
    // bits remain for the clock.
    r.slot = b1 + ((b2 & 0x80) ? 256 : 0);
    if (voting_) {
        r.clock = (b2 & 0x1F) * 256 + b3;
        r.vote = (b2 >> 5) & 3;
    } else {
        r.clock = (b2 & 0x7F) * 256 + b3;
    }
    return r;
}

void LockUnit::recordEvent(int slot, int clock, int vote)
{
    // This is the inverse of record(): the clock is masked to the current range before it is split
    // over bytes 2 and 3.
    const int value = clock & clockRange();
    quint8 b2 = (slot & 0x100) ? 0x80 : 0;
    if (voting_)
        b2 |= quint8(((vote & 3) << 5) | ((value >> 8) & 0x1F));
    else
        b2 |= quint8((value >> 8) & 0x7F);
    ring_[writeIndex_ * 3] = static_cast<char>(slot & 0xFF);
    ring_[writeIndex_ * 3 + 1] = static_cast<char>(b2);
    ring_[writeIndex_ * 3 + 2] = static_cast<char>(value & 0xFF);
    // The index wraps, so a full ring overwrites its oldest record.
    writeIndex_ = (writeIndex_ + 1) % RegisterRecords;
}

QList<LockUnit::Aged> LockUnit::recordsNewestFirst() const
{
    QList<Aged> out;
    const int count = recordCount();
    const qint64 span = qint64(clockRange()) + 1;
    int newer = counter_;
    qint64 age = 0;
    // For example, with counter 100 a newest clock of 90 gives age 10. A next clock of 95 (a rise
    // of 5) keeps age 10. A next clock of 32760 in non-voting mode adds 32768+5-32760=13.
    for (int i = 1; i <= count; ++i) {
        const Record r = record((writeIndex_ - i + RegisterRecords) % RegisterRecords);
        // Going back in time the reading falls; a rise of a few minutes is a
        // reset between the two, a larger one the counter starting again.
        if (r.clock <= newer)
            age += newer - r.clock;
        else if (r.clock - newer > 10)
            age += span + newer - r.clock;
        newer = r.clock;
        out.append({r, age});
    }
    return out;
}

int LockUnit::insertEvent(int slot, qint64 minutesAgo, int vote)
{
    const qint64 span = qint64(clockRange()) + 1;
    const int clock = int(((counter_ - minutesAgo) % span + span) % span);
    QList<Aged> records = recordsNewestFirst();
    qsizetype at = 0;
    // Skip the records newer than the event; position 0 means the event is the newest, so a plain
    // write is enough.
    while (at < records.size() && records.at(at).age < minutesAgo)
        ++at;
    if (at == 0) {
        recordEvent(slot, clock, vote);
        return (writeIndex_ + RegisterRecords - 1) % RegisterRecords;
    }
    // A full ring has already overwritten anything older than what it holds.
    if (at == records.size() && records.size() == RegisterRecords)
        return -1;
    // Newer events are already there: rebuild the ring with this one in its place.
    Aged added;
    added.record = {slot, clock, voting_ ? (vote & 3) : 0};
    records.insert(at, added);
    if (records.size() > RegisterRecords)
        records.removeLast();
    // The ring is refilled oldest first from a start chosen so that it ends at newIndex, leaving
    // the inserted record at newIndex-1-at.
    const int newIndex = (writeIndex_ + 1) % RegisterRecords;
    ring_.fill('\xFF');
    writeIndex_ = (newIndex - int(records.size()) + RegisterRecords) % RegisterRecords;
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        recordEvent(records.at(i).record.slot, records.at(i).record.clock, records.at(i).record.vote);
    return (newIndex - 1 - int(at) + RegisterRecords) % RegisterRecords;
}

int LockUnit::recordCount() const
{
    // Records are written in index order, so an unwritten last record means the count equals
    // writeIndex_.
    return record(RegisterRecords - 1).written() ? RegisterRecords : writeIndex_;
}

QByteArray LockUnit::registerImage() const
{
    MediumHeader h;
    h.name = name_;
    h.type = '2';
    h.keyCount = int(keys_.size());
    h.registerIndex = writeIndex_;
    h.valid = true;
    h.clock = clockInHeader_ ? counter_ : -1;
    QByteArray image = h.encode();
    image.reserve(ImageSize);
    // After the header come 254 blocks, each holding 10 records (30 bytes) plus 2 bytes of 0xFF
    // padding, 8128 bytes in all.
    for (int block = 0; block < RegisterRecords / 10; ++block) {
        image.append(ring_.mid(block * 30, 30));
        image.append(2, '\xFF');
    }
    return image;
}

} // namespace sim
