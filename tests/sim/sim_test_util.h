#pragma once

#include "sim/sim_line.h"

#include <QByteArray>
#include <QList>

// Sends one command line and returns everything the device has answered once
// `ms` milliseconds have passed.
inline QByteArray roundTrip(sim::SimLine &line, const QByteArray &command, qint64 ms = 1)
{
    line.receive(command + "\r\n");
    line.advance(ms);
    return line.takeOutput();
}

// Splits a reply at its CR LFs; the text after the last one is dropped.
inline QList<QByteArray> replyLines(const QByteArray &reply)
{
    QList<QByteArray> lines;
    qsizetype start = 0, end;
    while ((end = reply.indexOf("\r\n", start)) >= 0) {
        lines.append(reply.mid(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The bytes carried by lines of hex digits.
inline QByteArray hexPayload(const QList<QByteArray> &lines)
{
    return QByteArray::fromHex(lines.join());
}
