/*
 * Streams a register file line by line out of a growing byte buffer and splits each line into
 * TAB-separated fields as byte views. Dates and times are parsed once per distinct text. Views
 * given by next(), and the fields split from them, point into the reader's buffer and hold only
 * until the next call, which may move or reallocate it. RegisterDateReader answers a repeated date
 * text from its last result and other texts from hash maps.
 */
#include "reports/register_scan.h"

#include "storage/date_formats.h"
#include "storage/windows1250.h"

#include <QIODevice>
#include <cstring>

namespace {
// Each read asks the device for 1 MiB.
constexpr qsizetype kBlockSize = 1 << 20;

std::string toStdString(QByteArrayView text)
{
    return std::string(text.data(), size_t(text.size()));
}

// The vote field as QString::toInt reads it after trimming: an optional sign
// and decimal digits; anything else is no vote.
int readVote(QByteArrayView field)
{
    // Example: " -12 " gives -12 and "12a" gives 0. More than 9 digits give 0, so value * 10 never
    // overflows int.
    qsizetype b = 0;
    qsizetype e = field.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (b < e && blank(field[b]))
        ++b;
    while (e > b && blank(field[e - 1]))
        --e;
    bool negative = false;
    if (b < e && (field[b] == '+' || field[b] == '-')) {
        negative = field[b] == '-';
        ++b;
    }
    if (b == e || e - b > 9)
        return 0;
    int value = 0;
    for (qsizetype i = b; i < e; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return 0;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}
} // namespace

RegisterLineReader::RegisterLineReader(QIODevice &device) : device_(device)
{
    // Starting at the device's position makes the positions reported by next() file offsets.
    bufferPosition_ = device.pos();
}

bool RegisterLineReader::fill()
{
    if (atEnd_)
        return false;
    // Keep the unread tail, then append a block.
    if (begin_ > 0) {
        const qsizetype rest = end_ - begin_;
        std::memmove(buffer_.data(), buffer_.constData() + begin_, size_t(rest));
        bufferPosition_ += begin_;
        begin_ = 0;
        end_ = rest;
    }
    // The buffer grows only when the tail plus a block does not fit, so a line longer than a block
    // keeps enlarging it.
    if (buffer_.size() < end_ + kBlockSize)
        buffer_.resize(end_ + kBlockSize);
    // A read error ends reading for good and records the device's message; 0 bytes means the end.
    const qint64 got = device_.read(buffer_.data() + end_, kBlockSize);
    if (got < 0) {
        failed_ = true;
        error_ = device_.errorString();
        atEnd_ = true;
        return false;
    }
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool RegisterLineReader::next(QByteArrayView &line, qint64 &position)
{
    // searchFrom skips bytes already searched, so a long line is not searched again from its start
    // after each fill.
    qsizetype searchFrom = begin_;
    for (;;) {
        const char *start = buffer_.constData() + searchFrom;
        const void *lf = end_ > searchFrom ? std::memchr(start, '\n', size_t(end_ - searchFrom)) : nullptr;
        if (lf) {
            const qsizetype at = static_cast<const char *>(lf) - buffer_.constData();
            qsizetype stop = at;
            // The CR is dropped only inside the line, so the empty line of a bare "\n" at begin_
            // is not touched.
            if (stop > begin_ && buffer_[stop - 1] == '\r')
                --stop;
            position = bufferPosition_ + begin_;
            line = QByteArrayView(buffer_.constData() + begin_, stop - begin_);
            begin_ = at + 1;
            return true;
        }
        const qsizetype scanned = end_ - begin_;
        if (!fill())
            break;
        searchFrom = begin_ + scanned;
    }
    // After a read error, a partial last line is not returned.
    if (failed_ || begin_ >= end_)
        return false;
    // The last line of a file without a final line end.
    qsizetype stop = end_;
    if (buffer_[stop - 1] == '\r')
        --stop;
    position = bufferPosition_ + begin_;
    line = QByteArrayView(buffer_.constData() + begin_, stop - begin_);
    begin_ = end_;
    return true;
}

RegisterFields SplitRegisterFields(QByteArrayView line)
{
    RegisterFields f;
    const qsizetype t1 = line.indexOf('\t');
    if (t1 < 0) {
        f.event = line;
        return f;
    }
    // For "d\tt\tE\t2\tx": date "d", time "t", event "E", vote 2, and the rest is ignored.
    f.date = line.first(t1);
    f.hasDate = true;
    const qsizetype t2 = line.indexOf('\t', t1 + 1);
    if (t2 < 0) {
        f.event = line.sliced(t1 + 1);
        return f;
    }
    f.time = line.sliced(t1 + 1, t2 - t1 - 1);
    f.hasTime = true;
    const qsizetype t3 = line.indexOf('\t', t2 + 1);
    if (t3 < 0) {
        f.event = line.sliced(t2 + 1);
        return f;
    }
    f.event = line.sliced(t2 + 1, t3 - t2 - 1);
    const qsizetype t4 = line.indexOf('\t', t3 + 1);
    f.vote = readVote(t4 < 0 ? line.sliced(t3 + 1) : line.sliced(t3 + 1, t4 - t3 - 1));
    return f;
}

QDate RegisterDateReader::date(QByteArrayView text)
{
    // Lines come in time order, so most lines repeat the date before them.
    if (haveLastDate_ && QByteArrayView(lastDateText_) == text)
        return lastDate_;
    // Copied because text points into the reader's buffer, which changes.
    lastDateText_ = toStdString(text);
    auto found = dates_.find(lastDateText_);
    if (found == dates_.end())
        found = dates_.emplace(lastDateText_, ReadRegisterDate(text, order_)).first;
    lastDate_ = found->second;
    haveLastDate_ = true;
    return lastDate_;
}

int RegisterDateReader::secondsOfDay(QByteArrayView text)
{
    std::string key = toStdString(text);
    auto found = times_.find(key);
    if (found == times_.end()) {
        // The same for times, with -1 cached for a time that does not read.
        found = times_.emplace(std::move(key), ReadRegisterTime(text)).first;
    }
    return found->second;
}
