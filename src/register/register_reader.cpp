#include "register/register_reader.h"

#include <cstring>

namespace {

// A page of the viewer fits in the first block; long passes double it.
constexpr qint64 kFirstBlock = 4096;
constexpr qint64 kLargestBlock = 1 << 20;

QByteArrayView WithoutLineEnd(const char *data, qsizetype size)
{
    if (size > 0 && data[size - 1] == '\r')
        --size;
    return QByteArrayView(data, size);
}

qint64 Grown(qint64 block) { return std::min(block * 2, kLargestBlock); }

}  // namespace

ForwardLineReader::ForwardLineReader(QFile &file, qint64 offset)
    : file_(file), bufferStart_(std::max<qint64>(offset, 0)), blockSize_(kFirstBlock)
{
}

// Drops the lines already returned and appends the next block; false when the
// file has nothing more.
bool ForwardLineReader::fill()
{
    if (atEnd_)
        return false;
    buffer_.remove(0, used_);
    bufferStart_ += used_;
    used_ = 0;
    const qint64 readFrom = bufferStart_ + buffer_.size();
    if (!file_.seek(readFrom)) {
        atEnd_ = true;
        return false;
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + blockSize_);
    const qint64 got = file_.read(buffer_.data() + had, blockSize_);
    buffer_.resize(had + std::max<qint64>(got, 0));
    blockSize_ = Grown(blockSize_);
    if (got <= 0) {
        atEnd_ = true;
        return false;
    }
    return true;
}

bool ForwardLineReader::next(qint64 &start, QByteArrayView &line)
{
    qsizetype searchFrom = used_;
    for (;;) {
        const char *data = buffer_.constData();
        const void *lf = std::memchr(data + searchFrom, '\n', buffer_.size() - searchFrom);
        if (lf) {
            const qsizetype end = static_cast<const char *>(lf) - data;
            start = bufferStart_ + used_;
            line = WithoutLineEnd(data + used_, end - used_);
            used_ = end + 1;
            return true;
        }
        const qsizetype lineSoFar = buffer_.size() - used_;
        if (!fill()) {
            if (buffer_.size() == used_)
                return false;
            // The last line of a file without a final line end.
            start = bufferStart_ + used_;
            line = WithoutLineEnd(buffer_.constData() + used_, buffer_.size() - used_);
            used_ = buffer_.size();
            return true;
        }
        searchFrom = used_ + lineSoFar;
    }
}

BackwardLineReader::BackwardLineReader(QFile &file, qint64 offset)
    : file_(file), bufferStart_(std::max<qint64>(offset, 0)), end_(bufferStart_), blockSize_(kFirstBlock)
{
}

// Puts the next block before the buffer; false at the start of the file.
bool BackwardLineReader::extend()
{
    if (bufferStart_ <= 0)
        return false;
    const qint64 from = std::max<qint64>(0, bufferStart_ - blockSize_);
    QByteArray block(bufferStart_ - from, Qt::Uninitialized);
    if (!file_.seek(from))
        return false;
    const qint64 got = file_.read(block.data(), block.size());
    if (got != block.size())
        return false;  // the file shrank under us: nothing before this point
    buffer_.prepend(block);
    bufferStart_ = from;
    blockSize_ = Grown(blockSize_);
    return true;
}

bool BackwardLineReader::previous(qint64 &start, QByteArrayView &line)
{
    // Keep only what lies before the line returned last.
    buffer_.truncate(end_ - bufferStart_);
    if (end_ <= 0)
        return false;
    if (buffer_.isEmpty() && !extend())
        return false;
    // The line end of the wanted line, when it has one, is not part of it.
    qint64 lineEnd = end_;
    if (buffer_.endsWith('\n'))
        --lineEnd;
    for (;;) {
        const char *data = buffer_.constData();
        const qsizetype size = lineEnd - bufferStart_;
        const void *lf = size > 0 ? memrchr(data, '\n', size) : nullptr;
        if (lf || bufferStart_ == 0) {
            const qsizetype lineFrom = lf ? static_cast<const char *>(lf) - data + 1 : 0;
            start = bufferStart_ + lineFrom;
            line = WithoutLineEnd(data + lineFrom, size - lineFrom);
            end_ = start;
            return true;
        }
        if (!extend()) {
            // Unreadable before this point: what we have is the line.
            start = bufferStart_;
            line = WithoutLineEnd(buffer_.constData(), size);
            end_ = start;
            return true;
        }
    }
}

QByteArray ReadLineAt(QFile &file, qint64 offset)
{
    ForwardLineReader reader(file, offset);
    qint64 start = 0;
    QByteArrayView line;
    if (!reader.next(start, line))
        return {};
    return line.toByteArray();
}
