/*
 * Reads a lock's register image by byte offsets: the header's write index and counter, and the
 * 3-byte records placed ten to a 32-byte block after the header. RecordCount and
 * RecordsNewestFirst both take the ring as wrapped once its last record holds a key index other
 * than NeverWritten.
 */
#include "register/register_image.h"

namespace {

int byteAt(const QByteArray &bytes, int i)
{
    // Bytes past the image end read as 0xFF, so a short image gives the write index 65535, which
    // lies outside the ring.
    return i < bytes.size() ? static_cast<quint8>(bytes.at(i)) : 0xFF;
}

} // namespace

int RegisterImage::writeIndex() const
{
    return byteAt(bytes, 23) * 256 + byteAt(bytes, 24);
}

bool RegisterImage::hasClockReading() const
{
    return !(byteAt(bytes, 26) == 255 && byteAt(bytes, 27) == 255);
}

int RegisterImage::clockReading() const
{
    return byteAt(bytes, 26) * 256 + byteAt(bytes, 27);
}

RegisterRecord DecodeRecord(const RegisterImage &image, int p, bool voting)
{
    // For p = 13: block 1 gives 32, the fourth record in it gives 9, and the header adds 32, so
    // the record is at 73.
    const int at = (p / 10) * 32 + (p % 10) * 3 + RegisterImage::HeaderSize;
    const int b1 = byteAt(image.bytes, at);
    const int b2 = byteAt(image.bytes, at + 1);
    const int b3 = byteAt(image.bytes, at + 2);
    RegisterRecord r;
    // Bit 7 of the second byte is the ninth bit of the key index, so 0xFF with that bit set gives
    // 511.
    r.KeyIndex = b1 + ((b2 & 0x80) ? 256 : 0);
    if (voting) {
        // In voting mode bits 0-4 of the second byte are the counter's high part; bit 6 counts 2
        // and bit 5 counts 1, so both set gives 3.
        r.ClockValue = (b2 & 31) * 256 + b3;
        r.Vote = 2 * ((b2 >> 6) & 1) + ((b2 >> 5) & 1);
    } else {
        r.ClockValue = (b2 & 127) * 256 + b3;
    }
    return r;
}

QByteArray RecordBytes(const RegisterImage &image, int p)
{
    const int at = (p / 10) * 32 + (p % 10) * 3 + RegisterImage::HeaderSize;
    QByteArray bytes(3, '\xFF');
    for (int i = 0; i < 3; ++i)
        bytes[i] = char(byteAt(image.bytes, at + i));
    return bytes;
}

int RecordCount(const RegisterImage &image)
{
    const int w = image.writeIndex();
    if (w < 0 || w >= RegisterImage::Records)
        return 0;
    // The key index does not depend on the mode, so non-voting decoding is enough here.
    const bool wrapped = DecodeRecord(image, RegisterImage::Records - 1, false).KeyIndex != RegisterImage::NeverWritten;
    return wrapped ? RegisterImage::Records : w;
}

QVector<RegisterRecord> RecordsNewestFirst(const RegisterImage &image, bool voting)
{
    const int w = image.writeIndex();
    if (w < 0 || w >= RegisterImage::Records)
        return {};
    const bool wrapped =
        DecodeRecord(image, RegisterImage::Records - 1, voting).KeyIndex != RegisterImage::NeverWritten;
    QVector<RegisterRecord> records;
    records.reserve(wrapped ? RegisterImage::Records : w);
    // The newest record sits just below the write index: for a wrapped ring with w = 5 the order
    // is 4 down to 0, then 2539 down to 5.
    for (int p = w - 1; p >= 0; --p)
        records.append(DecodeRecord(image, p, voting));
    if (wrapped) {
        for (int p = RegisterImage::Records - 1; p >= w; --p)
            records.append(DecodeRecord(image, p, voting));
    }
    return records;
}
