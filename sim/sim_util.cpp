/*
 * Helpers that produce and check the devices' byte-level formats: 1-Wire key identifiers with
 * their CRC, hex dumps in 16-byte lines, fixed-width names and Windows-1250 text.
 */
#include "sim/sim_util.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace sim {

quint8 crc8(const QByteArray &bytes)
{
    // Bits are taken least significant first; each step shifts right and, when the low bit of crc
    // XOR data was 1, folds in the reflected polynomial.
    quint8 crc = 0;
    for (const char c : bytes) {
        quint8 b = static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = (crc ^ b) & 1;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

QByteArray makeKeyId(quint8 family, quint64 serial)
{
    QByteArray raw(1, static_cast<char>(family));
    // Only the low 48 bits of serial are used.
    for (int i = 0; i < 6; ++i)
        raw.append(static_cast<char>((serial >> (8 * i)) & 0xFF));
    raw.append(static_cast<char>(crc8(raw)));
    return raw.toHex().toUpper();
}

bool isKeyId(const QByteArray &text)
{
    // Only the shape is checked; the CRC byte is not verified.
    if (text.size() != 16)
        return false;
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

QByteArray hexLines(const QByteArray &bytes)
{
    QByteArray out;
    // Each line takes 32 digits plus CR LF, hence 34 bytes.
    out.reserve((bytes.size() / 16 + 1) * 34);
    for (qsizetype pos = 0; pos < bytes.size(); pos += 16) {
        QByteArray line = bytes.mid(pos, 16);
        line.append(16 - line.size(), '\xFF');
        out.append(line.toHex().toUpper());
        out.append("\r\n");
    }
    return out;
}

QByteArray fixName(const QByteArray &name)
{
    // Example: "Demo House 12" is 13 bytes and gets 7 blanks; a 25-byte name loses its last 5.
    QByteArray fixed = name.left(20);
    fixed.append(20 - fixed.size(), ' ');
    return fixed;
}

} // namespace sim

namespace sim {

QByteArray toCodePage(const QString &text)
{
    QStringEncoder encoder("windows-1250");
    // When the platform lacks the code page, Latin-1 is used instead.
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();
}

QString fromCodePage(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

} // namespace sim
