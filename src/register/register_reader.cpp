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

qint64 Grown(qint64 block)
{
    return std::min(block * 2, kLargestBlock);
}

// Whether the file holds a line end in [from, to); false when it cannot be read.
bool HasLineEnd(QFile &file, qint64 from, qint64 to)
{
    from = std::max<qint64>(from, 0);
    if (to <= from || !file.seek(from))
        return false;
    const QByteArray bytes = file.read(to - from);
    return bytes.contains('\n');
}

qint64 NextPieceBoundary(qint64 offset)
{
    return (offset / kLinePiece + 1) * kLinePiece;
}

} // namespace

bool IsPieceBreak(QFile &file, qint64 offset)
{
    return offset > 0 && offset % kLinePiece == 0 && !HasLineEnd(file, offset - kLinePiece, offset);
}

namespace {

} // namespace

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
    const qint64 lineStart = bufferStart_ + used_;
    cut_ = lineStart > 0 && lineStart % kLinePiece == 0 && IsPieceBreak(file_, lineStart);
    // A line longer than a piece ends at the first break after its start: the
    // first boundary with no line end in the piece before it.
    qint64 boundary = NextPieceBoundary(lineStart);
    bool boundaryChecked = false;
    qsizetype searchFrom = used_;
    for (;;) {
        const char *data = buffer_.constData();
        const qsizetype searchEnd = qsizetype(std::min<qint64>(buffer_.size(), boundary - bufferStart_));
        const void *lf =
            searchEnd > searchFrom ? std::memchr(data + searchFrom, '\n', searchEnd - searchFrom) : nullptr;
        if (lf) {
            const qsizetype end = static_cast<const char *>(lf) - data;
            start = bufferStart_ + used_;
            line = WithoutLineEnd(data + used_, end - used_);
            used_ = end + 1;
            return true;
        }
        if (searchEnd == boundary - bufferStart_) {
            // No line end up to the boundary. It breaks the line when the
            // piece before it has none either.
            const bool breaks = boundaryChecked || !HasLineEnd(file_, boundary - kLinePiece, bufferStart_ + used_);
            if (breaks) {
                start = bufferStart_ + used_;
                line = QByteArrayView(data + used_, searchEnd - used_);
                used_ = searchEnd;
                cut_ = true;
                return true;
            }
            boundary += kLinePiece;
            boundaryChecked = true; // the next piece is free of line ends up to here
            searchFrom = searchEnd;
            continue;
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
        return false; // the file shrank under us: nothing before this point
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
    // The line starts after the last line end before it, or at the last
    // boundary before its end that breaks a long line; only the piece before
    // that boundary needs to be looked at to know.
    qint64 boundary = ((end_ - 1) / kLinePiece) * kLinePiece;
    cut_ = lineEnd == end_ && IsPieceBreak(file_, end_);
    for (int round = 0; round < 2; ++round) {
        const qint64 from = round == 0 ? boundary : std::max<qint64>(boundary - kLinePiece, 0);
        const qint64 to = round == 0 ? lineEnd : boundary;
        while (bufferStart_ > from && extend()) {
        }
        if (bufferStart_ > from) {
            // Unreadable before this point: what we have is the line.
            start = bufferStart_;
            line = WithoutLineEnd(buffer_.constData(), lineEnd - bufferStart_);
            end_ = start;
            return true;
        }
        const char *data = buffer_.constData();
        const qsizetype size = to - from;
        const void *lf = size > 0 ? memrchr(data + (from - bufferStart_), '\n', size) : nullptr;
        if (lf || (round == 0 && boundary == 0)) {
            const qsizetype lineFrom = lf ? static_cast<const char *>(lf) - data + 1 : 0;
            start = bufferStart_ + lineFrom;
            break;
        }
        if (round == 1) {
            // No line end in the piece before the boundary: it breaks the line.
            start = boundary;
            cut_ = true;
        }
    }
    line = WithoutLineEnd(buffer_.constData() + (start - bufferStart_), lineEnd - start);
    if (cut_ && lineEnd == end_)
        line = QByteArrayView(buffer_.constData() + (start - bufferStart_), lineEnd - start);
    end_ = start;
    return true;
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
