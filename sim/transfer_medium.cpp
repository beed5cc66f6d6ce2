/*
 * Lays out the 32-byte header of a transfer medium and reads it back, and stores or lists the
 * 8-byte key identifiers that follow the header in the medium's memory. The key count in the
 * header decides how many identifiers are read.
 */
#include "sim/transfer_medium.h"

#include "sim/sim_util.h"

#include <QList>

namespace sim {

QByteArray MediumHeader::encode() const
{
    QByteArray out = fixName(name);
    out.append(type);
    // The key count and the register index are stored high byte first, two bytes each.
    out.append(static_cast<char>((keyCount >> 8) & 0xFF));
    out.append(static_cast<char>(keyCount & 0xFF));
    out.append(static_cast<char>((registerIndex >> 8) & 0xFF));
    out.append(static_cast<char>(registerIndex & 0xFF));
    out.append(valid ? '\x01' : '\x00');
    if (clock < 0) {
        out.append(2, '\xFF');
    } else {
        out.append(static_cast<char>((clock >> 8) & 0xFF));
        out.append(static_cast<char>(clock & 0xFF));
    }
    out.append(4, '\xFF'); // three unused clock bytes and the spare byte
    return out;
}

MediumHeader MediumHeader::decode(const QByteArray &bytes)
{
    MediumHeader h;
    // A short input yields the default header: type 0, not valid, no clock.
    if (bytes.size() < TransferMedium::HeaderSize)
        return h;
    auto byte = [&](int i) { return static_cast<quint8>(bytes.at(i)); };
    h.name = bytes.left(20);
    h.type = bytes.at(20);
    h.keyCount = byte(21) * 256 + byte(22);
    h.registerIndex = byte(23) * 256 + byte(24);
    h.valid = byte(25) == 1;
    h.clock = (byte(26) == 0xFF && byte(27) == 0xFF) ? -1 : byte(26) * 256 + byte(27);
    return h;
}

QList<QByteArray> TransferMedium::keys() const
{
    QList<QByteArray> ids;
    const int count = header().keyCount;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = HeaderSize + qsizetype(i) * KeyBytes;
        // Stops at the end of memory even if the header claims more keys.
        if (at + KeyBytes > memory.size())
            break;
        ids.append(memory.mid(at, KeyBytes).toHex().toUpper());
    }
    return ids;
}

void TransferMedium::writeKeys(MediumHeader h, const QList<QByteArray> &ids)
{
    // (8192 - 32) / 8 = 1020 keys at most; extra identifiers are dropped, and the header records
    // only the count written.
    const int fit = (Size - HeaderSize) / KeyBytes;
    h.keyCount = int(qMin<qsizetype>(ids.size(), fit));
    setHeader(h);
    for (int i = 0; i < h.keyCount; ++i)
        memory.replace(HeaderSize + i * KeyBytes, KeyBytes, QByteArray::fromHex(ids.at(i)));
}

} // namespace sim
