#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>

#include "register/register_dates.h"

// Reading a register file line by line from any byte offset, forward or
// backward, in blocks that grow as a pass goes on: a page costs a few small
// reads, a pass over the whole file runs at the speed of reading it once.
//
// A line ends at LF; a CR right before the LF belongs to the line end. The
// bytes after the last LF are a line of their own (a file without a final
// line end). A line longer than a piece (kLinePiece bytes, far beyond any line
// the program writes) is broken into pieces, so that a damaged or hostile
// file never makes a reader hold or search more than a few kilobytes per
// line: a piece ends at every offset that is a multiple of kLinePiece and
// has no line end in the kLinePiece bytes before it. Forward and backward
// readers break at the same places, and the pieces of a broken line say
// that they are cut. Offsets are 0-based byte offsets into the file. The file may grow
// or shrink between reads; a reader sees what is there when it reads.

constexpr qint64 kLinePiece = 8192;

// Whether a long line is broken at offset.
bool IsPieceBreak(QFile &file, qint64 offset);

class ForwardLineReader {
public:
    // Reads the lines starting at offset (which should be the start of a line).
    ForwardLineReader(QFile &file, qint64 offset);
    // The next line, without its line end, and the offset where it starts;
    // false at the end of the file. The view lives until the next call.
    bool next(qint64 &start, QByteArrayView &line);
    // Where the next line starts.
    qint64 offset() const { return bufferStart_ + used_; }
    // Whether the line returned last is a piece of a longer line.
    bool cut() const { return cut_; }

private:
    bool fill();

    bool cut_ = false;
    QFile &file_;
    QByteArray buffer_;
    qint64 bufferStart_;
    qsizetype used_ = 0;
    qint64 blockSize_;
    bool atEnd_ = false;
};

class BackwardLineReader {
public:
    // Reads the lines that end before offset, last one first. offset is the
    // start of a line, or the end of the file.
    BackwardLineReader(QFile &file, qint64 offset);
    // The line before the previous one returned; false when there is none.
    bool previous(qint64 &start, QByteArrayView &line);
    bool cut() const { return cut_; }

private:
    bool extend();

    bool cut_ = false;
    QFile &file_;
    QByteArray buffer_; // the bytes from bufferStart_ up to end_
    qint64 bufferStart_;
    qint64 end_;
    qint64 blockSize_;
};

// Walks the whole file from its start and hands each line the filter accepts
// to fn(start, line). The filter is anything with accepts(QByteArrayView) and
// a dateOrder, which is set from the file's own dates first.
template <typename Filter, typename Fn> void ForEachAcceptedLine(QFile &file, Filter &filter, Fn fn)
{
    filter.dateOrder = SlashOrderOfFile(file);
    ForwardLineReader reader(file, 0);
    qint64 start = 0;
    QByteArrayView line;
    while (reader.next(start, line))
        if (filter.accepts(line))
            fn(start, line);
}

// The line that starts at offset, read on its own.
QByteArray ReadLineAt(QFile &file, qint64 offset);
