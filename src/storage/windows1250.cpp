/*
 * Converts between Windows-1250 bytes and UTF-16 with one mapping, kHighHalf. Decoding indexes
 * that array directly for bytes from 0x80 up. Encoding goes through a 65,536-entry reverse table
 * built once from the same array. encode sizes its buffer by encodeTo's rule of at most one byte
 * per unit, and charactersOutside runs encode on single characters to find those it cannot store.
 */
#include "storage/windows1250.h"

#include <array>
#include <cstdint>

namespace {

// Bytes 0x80..0xFF; 0x00..0x7F are ASCII.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

// UTF-16 unit -> byte; 0 marks "not in the code page" (NUL itself is handled apart).
struct EncodeTable {
    // Indexed by UTF-16 unit; an entry left at 0 means the unit has no byte, which is why encodeTo
    // tests U+0000 before the table.
    std::array<std::uint8_t, 65536> byteOf{};
    EncodeTable()
    {
        // Starts at 1 so that the entry for U+0000 stays the missing mark.
        for (int b = 1; b < 0x80; ++b)
            byteOf[b] = std::uint8_t(b);
        for (int i = 0; i < 128; ++i)
            byteOf[kHighHalf[i]] = std::uint8_t(0x80 + i);
    }
};

const EncodeTable &encodeTable()
{
    // Built on first use; a function-local static is initialised once, even with several threads.
    static const EncodeTable table;
    return table;
}

} // namespace

namespace Windows1250 {

QString decode(const char *data, qsizetype size)
{
    // Exactly size units, one per byte, so positions in the text match positions in the bytes.
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = std::uint8_t(data[i]);
        out[i] = b < 0x80 ? QChar(char16_t(b)) : QChar(kHighHalf[b - 0x80]);
    }
    return text;
}

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

char *encodeTo(QStringView text, char *out)
{
    const auto &table = encodeTable().byteOf;
    const qsizetype n = text.size();
    const QChar *in = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i].unicode();
        if (u == 0) {
            *out++ = '\0';
        } else if (std::uint8_t b = table[u]) {
            *out++ = char(b);
        } else {
            // One "?" per character, also for a pair of surrogates.
            if (QChar::isHighSurrogate(u) && i + 1 < n && in[i + 1].isLowSurrogate())
                ++i;
            *out++ = '?';
        }
    }
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    // Cuts the buffer back to what was written, since a surrogate pair takes two units but only
    // one byte.
    bytes.truncate(encodeTo(text, bytes.data()) - bytes.constData());
    return bytes;
}

QString charactersOutside(QStringView text)
{
    QString outside;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the first 65,536 takes two units and is never in the code page.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView c = text.sliced(i, length);
        i += length - 1;
        // A single unit counts as storable when it encodes to something other than "?"; "?" itself
        // is storable, and a surrogate pair never is.
        if ((length == 1 && c != u"?" && encode(c) != "?") || c == u"?")
            continue;
        // The linear search keeps each character once, in the order it first appears.
        if (!outside.contains(c))
            outside += c;
    }
    return outside;
}

} // namespace Windows1250
