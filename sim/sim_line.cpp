/*
 * Models the serial wire between the program and one device, the lock or the medium programmer,
 * counted in wire units. Received bytes reach the device one character time apart when pacing is
 * on. Complete lines are dispatched as commands, and the replies are queued with the moment they
 * become ready. takeOutput() releases replies no faster than the wire carries them. Faults that
 * are armed get bound to a reply id at dispatch and are applied while that reply's bytes are
 * queued. The caller moves time with advanceToUnits() and asks nextDueUnits() when something next
 * changes.
 */
#include "sim/sim_line.h"

#include "sim/sim_util.h"

#include <cctype>
#include <utility>

namespace sim {

namespace {

// A line longer than this without a line end is noise, not a command.
constexpr qsizetype MaxLine = 512;
constexpr qsizetype MaxLog = 10000;

// Replaces the middle character of the first line (the text before the first CR) with '?', or with
// '!' if it already was '?'. For example, in "OK\r\n" end is 2, so index 1 changes and the result
// is "O?\r\n". An empty first line is left as it is.
void garble(QByteArray &bytes)
{
    qsizetype end = bytes.indexOf('\r');
    if (end < 0)
        end = bytes.size();
    if (end == 0)
        return;
    char &c = bytes[end / 2];
    c = (c == '?') ? '!' : '?';
}

} // namespace

SimLine::SimLine() = default;

void SimLine::connect(Device device)
{
    // Switching to another device drops partial input, bytes still on the wire, queued replies and
    // held output, so the new device never sees the old one's traffic.
    if (device == connected_)
        return;
    connected_ = device;
    inputLine_.clear();
    inputOnWire_.clear();
    queue_.clear();
    held_.clear();
}

void SimLine::advanceToUnits(qint64 nowUnits)
{
    if (nowUnits <= nowUnits_)
        return;
    const qint64 beforeMs = nowMs();
    nowUnits_ = nowUnits;
    // The lock moves by the change in nowMs(), so steps shorter than a millisecond still add up to
    // a tick once the next millisecond is crossed.
    if (nowMs() > beforeMs)
        lock_.advanceTime(nowMs() - beforeMs);
    deliverInput();
    runProgrammer();
}

void SimLine::receive(const QByteArray &bytes)
{
    if (silent_)
        return;
    // Without pacing, the bytes go to the device at once, together with anything still on the
    // wire, and the current time is taken as their line end.
    if (!paced_) {
        lineEndUnits_ = nowUnits_;
        feed(std::exchange(inputOnWire_, {}) + bytes);
        return;
    }
    // A device sees each character only when the wire has carried it.
    deliverInput();
    // An idle wire starts carrying now; otherwise the new bytes queue behind those still
    // travelling. For example, three bytes on an idle wire at t give inputFreeUnits_ = t +
    // 3·UnitsPerChar.
    if (inputOnWire_.isEmpty())
        inputFreeUnits_ = qMax(inputFreeUnits_, nowUnits_);
    inputOnWire_ += bytes;
    inputFreeUnits_ += bytes.size() * UnitsPerChar;
}

void SimLine::deliverInput()
{
    if (inputOnWire_.isEmpty())
        return;
    const qint64 ahead = inputFreeUnits_ - nowUnits_;
    // The bytes still on the way are the time left divided by the character time, rounded up. For
    // example, 5 bytes with 1.5 characters left gives 2 on the way and 3 arrived.
    const qsizetype onTheWay =
        ahead <= 0 ? 0 : qMin<qsizetype>(inputOnWire_.size(), (ahead + UnitsPerChar - 1) / UnitsPerChar);
    qsizetype arrived = inputOnWire_.size() - onTheWay;
    // A command ends with CR LF: it is complete when the LF has come too.
    if (arrived > 0 && inputOnWire_.at(arrived - 1) == '\r' && arrived < inputOnWire_.size() &&
        inputOnWire_.at(arrived) == '\n')
        --arrived;
    if (arrived == 0)
        return;
    const qint64 firstArrived = inputFreeUnits_ - (inputOnWire_.size() - 1) * UnitsPerChar;
    const QByteArray bytes = inputOnWire_.left(arrived);
    inputOnWire_.remove(0, arrived);
    // Each character counts from the moment it arrived, however late we look:
    // a device answers when the line end came, not when the clock was moved.
    for (qsizetype i = 0; i < arrived; ++i) {
        // For a CR whose LF is in the same batch, the stamp is the LF's arrival.
        const qsizetype end = (bytes.at(i) == '\r' && i + 1 < arrived && bytes.at(i + 1) == '\n') ? i + 1 : i;
        lineEndUnits_ = firstArrived + end * UnitsPerChar;
        feed(bytes.mid(i, 1));
    }
}

// Both CR and LF end a line, so in CR LF the second end finds an empty buffer and does nothing.
void SimLine::feed(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!inputLine_.isEmpty())
                dispatch(inputLine_);
            inputLine_.clear();
            continue;
        }
        // An overlong run is discarded: the 513th character without a line end starts a fresh
        // line.
        if (inputLine_.size() >= MaxLine)
            inputLine_.clear();
        inputLine_.append(c);
    }
}

void SimLine::dispatch(const QByteArray &line)
{
    if (commandLog_.size() >= MaxLog)
        commandLog_.removeFirst();
    commandLog_.append(line);
    // Noise in front of a command is skipped; a line without "@" is no command.
    const qsizetype at = line.indexOf('@');
    if (at < 0)
        return;
    // Text before the '@' is dropped, so "xx@F" runs the command "F".
    const QByteArray command = line.mid(at + 1);

    // Earlier replies are complete (or their medium job is cancelled by this command).
    replyFaults_.clear();
    const int replyId = ++lastReplyId_;
    ReplyFaults faults;
    // With a target prefix set, the faults wait for a matching command. Taking them disarms them,
    // while the cut length cutNext_ is copied and stays.
    const bool aimed = faultsOn_.isEmpty() || command.startsWith(faultsOn_);
    if (aimed) {
        faultsOn_.clear();
        faults.drop = std::exchange(dropNext_, false);
        faults.cut = std::exchange(cutArmed_, false);
        faults.keep = cutNext_;
        // A late delay can have its own prefix; if the command does not match it, the delay stays
        // armed.
        if (lateNext_ > 0 && (lateOn_.isEmpty() || command.startsWith(lateOn_))) {
            faults.lateMs = std::exchange(lateNext_, 0);
            lateOn_.clear();
        }
        faults.shortLine = std::exchange(shortNext_, false);
        faults.lower = std::exchange(lowerNext_, false);
        faults.flip = std::exchange(flipNext_, false);
        faults.extra = std::exchange(extraNext_, false);
    }
    if (faults.drop || faults.cut || faults.lateMs > 0 || faults.shortLine || faults.lower || faults.flip ||
        faults.extra)
        replyFaults_.insert(replyId, faults);

    // A swap happens at the command after the one matching swapAfter_, so the matching command
    // itself still runs on the old medium.
    if (std::exchange(swapDue_, false))
        swapMedium();
    if (!swapAfter_.isEmpty() && command.startsWith(swapAfter_)) {
        swapAfter_.clear();
        swapDue_ = true;
    }

    // The device takes the commands one after another.
    const qint64 start = qMax(lineEndUnits_, busyUntilUnits_);
    const qint64 ready = start + processingMs(command) * UnitsPerMs;
    busyUntilUnits_ = ready;
    if (connected_ == Device::Lock) {
        queue(lock_.command(command), Device::Lock, replyId, ready);
    } else {
        // programmerReplyId_ ties the later output that the job produces through advance() to this
        // command's faults.
        programmerReplyId_ = replyId;
        queue(programmer_.command(command, ready / UnitsPerMs), Device::Programmer, replyId, ready);
        runProgrammer();
    }
}

void SimLine::setProcessingMs(qint64 ms, const QByteArray &command)
{
    if (ms <= 0)
        processingMs_.remove(command);
    else
        processingMs_.insert(command, ms);
}

qint64 SimLine::processingMs(const QByteArray &command) const
{
    // The longest prefix that has a time of its own.
    qint64 ms = processingMs_.value(QByteArray(), 0);
    qsizetype best = -1;
    for (auto it = processingMs_.begin(); it != processingMs_.end(); ++it)
        if (!it.key().isEmpty() && command.startsWith(it.key()) && it.key().size() > best) {
            best = it.key().size();
            ms = it.value();
        }
    return ms;
}

QString SimLine::processingText() const
{
    QStringList parts;
    for (auto it = processingMs_.begin(); it != processingMs_.end(); ++it)
        parts << QString("%1 ms%2")
                     .arg(it.value())
                     .arg(it.key().isEmpty() ? QString(" per command") : " for " + QString::fromLatin1(it.key()));
    parts.sort();
    return parts.isEmpty() ? QString("no processing time") : parts.join(", ");
}

// Replaces the medium on the probe with a copy that carries the swap name. Except on type '2', its
// keys are also renumbered by position. It is then removed and applied again, so a job waiting for
// the medium continues from now. With no medium on the probe, nothing happens.
void SimLine::swapMedium()
{
    if (!programmer_.hasMedium())
        return;
    TransferMedium other = *programmer_.medium();
    MediumHeader h = other.header();
    h.name = fixName(swapName_);
    QList<QByteArray> keys = other.keys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        keys[i] = makeKeyId(0x01, 0x5A0000 + quint64(i));
    if (h.type == '2')
        other.setHeader(h);
    else
        other.writeKeys(h, keys);
    programmer_.remove();
    programmer_.apply(other, nowMs());
}

void SimLine::sendRaw(const QByteArray &bytes)
{
    queue(bytes, connected_, 0, nowUnits_);
}

void SimLine::runProgrammer()
{
    // Milliseconds are converted to wire units; queue() drops this output while the lock is
    // connected.
    const QList<TimedText> out = programmer_.advance(nowMs());
    for (const TimedText &t : out)
        queue(t.bytes, Device::Programmer, programmerReplyId_, t.atMs * UnitsPerMs);
}

void SimLine::queue(QByteArray bytes, Device source, int replyId, qint64 atUnits)
{
    // A device that is not on the line talks to nobody.
    if (bytes.isEmpty() || silent_ || source != connected_)
        return;
    // For a cut, keep is the byte budget shared by all chunks of the reply and starts at half of
    // the first chunk. For example, a 10-byte first chunk keeps 5, and every later chunk of that
    // reply is dropped.
    auto it = replyFaults_.find(replyId);
    if (it != replyFaults_.end()) {
        if (it->drop)
            return;
        if (it->cut) {
            if (it->keep < 0)
                it->keep = int(bytes.size() / 2);
            bytes.truncate(it->keep);
            it->keep -= int(bytes.size());
            if (bytes.isEmpty())
                return;
        }
        // The delay applies to every chunk; lower, extra, flip and short act at most once.
        atUnits += it->lateMs * UnitsPerMs;
        if (std::exchange(it->lower, false))
            bytes = bytes.toLower();
        // For "A\r\nB\r\n", the search before the final CR LF finds index 1, so "B\r\n" is
        // appended.
        if (it->extra && bytes.endsWith("\r\n")) {
            const qsizetype start = bytes.lastIndexOf("\r\n", bytes.size() - 3);
            bytes += bytes.mid(start < 0 ? 0 : start + 2);
            it->extra = false;
        }
        if (it->flip) {
            QList<qsizetype> ends;
            for (qsizetype at = bytes.indexOf("\r\n"); at >= 0; at = bytes.indexOf("\r\n", at + 2))
                ends.append(at);
            // This needs three or more lines. For example, with three lines the first character of
            // the second line is flipped: a '0' becomes '1', and any other hex digit becomes '0'.
            if (ends.size() >= 3) {
                const qsizetype start = ends.at(ends.size() / 2 - 1) + 2;
                char &c = bytes[start];
                if (std::isxdigit(static_cast<unsigned char>(c))) {
                    c = (c == '0') ? '1' : '0';
                    it->flip = false;
                }
            }
        }
        if (it->shortLine) {
            // The middle one of the reply's lines.
            QList<qsizetype> ends;
            for (qsizetype at = bytes.indexOf("\r\n"); at >= 0; at = bytes.indexOf("\r\n", at + 2))
                ends.append(at);
            // Removes the last character before the CR LF of the same middle line; an empty line
            // there is left alone.
            if (ends.size() >= 3) {
                const qsizetype end = ends.at(ends.size() / 2);
                const qsizetype start = ends.at(ends.size() / 2 - 1) + 2;
                if (end > start) {
                    bytes.remove(end - 1, 1);
                    it->shortLine = false;
                }
            }
        }
    }
    // garble waits while a target prefix is pending and otherwise hits the next reply queued,
    // whatever its id.
    if (faultsOn_.isEmpty() && std::exchange(garbleNext_, false))
        garble(bytes);
    qint64 ready = atUnits;
    // A chunk never becomes ready before the chunk ahead of it.
    if (!queue_.isEmpty())
        ready = qMax(ready, queue_.last().readyUnits);
    queue_.append({bytes, ready});
}

QByteArray SimLine::takeOutput()
{
    QByteArray out;
    const qint64 now = nowUnits_;
    while (!queue_.isEmpty()) {
        Chunk &chunk = queue_.first();
        if (!paced_) {
            if (chunk.readyUnits > now)
                break;
            out += chunk.bytes;
            wireFreeUnits_ = qMax(wireFreeUnits_, chunk.readyUnits);
            queue_.removeFirst();
            continue;
        }
        // Only whole characters go out. For example, a 4-byte chunk that can start at t, with now
        // at t plus 2.5 characters, sends 2 bytes and keeps 2.
        const qint64 start = qMax(chunk.readyUnits, wireFreeUnits_);
        if (now < start + UnitsPerChar)
            break;
        const qsizetype sent = qMin<qsizetype>(chunk.bytes.size(), (now - start) / UnitsPerChar);
        out += chunk.bytes.left(sent);
        wireFreeUnits_ = start + sent * UnitsPerChar;
        if (sent < chunk.bytes.size()) {
            chunk.bytes.remove(0, sent);
            break;
        }
        queue_.removeFirst();
    }
    if (chunk_ > 0) {
        // A piece waits until it is a whole chunk or nothing more is coming.
        // (an adapter also lets a piece go when the line has paused for a while).
        constexpr qint64 AdapterLatencyUnits = 16 * UnitsPerMs;
        out.prepend(std::exchange(held_, {}));
        const bool moreSoon =
            !queue_.isEmpty() && qMax(queue_.first().readyUnits, wireFreeUnits_) <= now + AdapterLatencyUnits;
        // For example, with chunk_ 8, if 3 bytes are out and more are due within 16 ms, all of
        // them wait in held_ and an empty array is returned.
        if (out.size() < chunk_ && moreSoon) {
            held_ = out;
            return {};
        }
    }
    return out;
}

qint64 SimLine::nextDueUnits() const
{
    qint64 due = -1;
    if (!queue_.isEmpty()) {
        const Chunk &chunk = queue_.first();
        due = paced_ ? qMax(chunk.readyUnits, wireFreeUnits_) + UnitsPerChar : chunk.readyUnits;
    }
    if (!inputOnWire_.isEmpty()) {
        // The next command line is complete when its line end has arrived.
        qsizetype end = inputOnWire_.indexOf('\n');
        if (end < 0)
            end = inputOnWire_.size() - 1;
        // This is the arrival of the first LF still on the wire, or of the last byte if there is
        // none, counted back from inputFreeUnits_.
        const qint64 arrives = inputFreeUnits_ - (inputOnWire_.size() - 1 - end) * UnitsPerChar;
        if (due < 0 || arrives < due)
            due = arrives;
    }
    // Held output makes the caller look again after one character time.
    if (!held_.isEmpty() && (due < 0 || nowUnits_ + UnitsPerChar < due))
        due = nowUnits_ + UnitsPerChar;
    const qint64 job = programmer_.nextDueMs();
    if (job >= 0 && (due < 0 || job * UnitsPerMs < due))
        due = job * UnitsPerMs;
    return due;
}

QByteArray SimLine::touch(const QByteArray &id, int vote)
{
    const QByteArray line = lock_.touch(id, vote);
    // Queued only while the lock is on the line, but returned either way.
    if (connected_ == Device::Lock)
        queue(line, Device::Lock, 0, nowUnits_);
    return line;
}

SimLine::MediumPlace SimLine::mediumPlace() const
{
    if (programmer_.hasMedium())
        return MediumPlace::OnProgrammer;
    return inHand_ ? MediumPlace::InHand : MediumPlace::None;
}

const TransferMedium *SimLine::medium() const
{
    if (programmer_.hasMedium())
        return &*programmer_.medium();
    return inHand_ ? &*inHand_ : nullptr;
}

void SimLine::newMedium()
{
    // A medium on the probe is discarded rather than taken into hand.
    programmer_.remove();
    inHand_ = TransferMedium();
}

bool SimLine::applyMedium()
{
    if (!inHand_)
        return false;
    programmer_.apply(*inHand_, nowMs());
    inHand_.reset();
    // Lets a command waiting for a medium go on at once.
    runProgrammer();
    return true;
}

bool SimLine::removeMedium()
{
    if (!programmer_.hasMedium())
        return false;
    inHand_ = programmer_.remove();
    return true;
}

std::optional<LockUnit::MediumOutcome> SimLine::carryMedium()
{
    // A medium on the probe is taken into hand first; after the lock has read it, the medium stays
    // in hand.
    removeMedium();
    if (!inHand_)
        return std::nullopt;
    return lock_.touchMedium(*inHand_);
}

void SimLine::setMedium(std::optional<TransferMedium> medium, MediumPlace place)
{
    // Both places are emptied first, so at most one medium exists.
    programmer_.remove();
    inHand_.reset();
    if (!medium || place == MediumPlace::None)
        return;
    if (place == MediumPlace::OnProgrammer)
        programmer_.apply(*medium, nowMs());
    else
        inHand_ = std::move(medium);
}

bool SimLine::patchMedium(int at, char value)
{
    // On the probe the call is passed on and true is returned without a range check here.
    if (programmer_.hasMedium()) {
        programmer_.patchMedium(at, value);
        return true;
    }
    if (!inHand_ || at < 0 || at >= inHand_->memory.size())
        return false;
    inHand_->memory[at] = value;
    return true;
}

void SimLine::clearFaults()
{
    // This also ends "stop" and resets the cut length to -1, which means half; processing times
    // and medium swaps are left untouched.
    dropNext_ = garbleNext_ = cutArmed_ = silent_ = shortNext_ = lowerNext_ = flipNext_ = extraNext_ = false;
    cutNext_ = -1;
    lateNext_ = 0;
    lateOn_.clear();
    faultsOn_.clear();
    replyFaults_.clear();
}

QStringList SimLine::armedFaults() const
{
    QStringList list;
    if (dropNext_)
        list << "drop";
    if (garbleNext_)
        list << "garble";
    if (cutArmed_)
        list << (cutNext_ < 0 ? QString("cut") : QString("cut %1").arg(cutNext_));
    if (lateNext_ > 0)
        list << QString("late %1").arg(lateNext_) +
                    (lateOn_.isEmpty() ? QString() : " on " + QString::fromLatin1(lateOn_));
    if (shortNext_)
        list << "short";
    if (lowerNext_)
        list << "lower";
    if (flipNext_)
        list << "flip";
    if (extraNext_)
        list << "extra";
    if (silent_)
        list << "stop";
    // The target is listed only while some fault is waiting for it.
    if (!faultsOn_.isEmpty() && !list.isEmpty())
        list << "on " + QString::fromLatin1(faultsOn_);
    return list;
}

} // namespace sim
