/*
 * Checks key identifiers of 16 hexadecimal digits and turns hexadecimal text into bytes. The eight
 * bytes of an identifier run through a table-driven CRC-8; the last byte is the CRC of the first
 * seven, so a valid identifier leaves the running CRC at 0. CheckKeyIdentifier relies on
 * KeyIdentifierProblem for the verdict and shows the text through the prompter only when asked.
 */
#include "storage/key_identifier.h"

#include "core/prompter.h"
#include "texts/load_text.h"

namespace {

constexpr std::array<std::uint8_t, 256> makeCrc8Table()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        auto crc = std::uint8_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint8_t((crc >> 1) ^ 0x8C) : std::uint8_t(crc >> 1);
        table[std::size_t(i)] = crc;
    }
    return table;
}

// Filled at compile time as well, so a check made before start-up fills the
// table still gives the right answer.
constexpr std::array<std::uint8_t, 256> kCrc8 = makeCrc8Table();
static_assert(kCrc8[1] == 94 && kCrc8[7] == 131);

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

std::array<std::uint8_t, 256> Crc8Table = kCrc8;

void FillCrc8Table()
{
    Crc8Table = makeCrc8Table();
}

void Crc8Update(std::uint8_t &crc, std::uint8_t byte)
{
    crc = Crc8Table[std::uint8_t(crc ^ byte)];
}

int KeyIdentifierProblem(const QString &identifier)
{
    // The length is that of the text as typed: a character whose capital is
    // two letters must not make a 15-character text pass the length check.
    if (identifier.size() != 16)
        return 3521;
    for (QChar c : identifier) {
        const QChar upper = c.toUpper();
        if (!((upper >= u'0' && upper <= u'9') || (upper >= u'A' && upper <= u'F')))
            return 3522;
    }
    // hexValue cannot return -1 here, because the loop above already let through only hexadecimal
    // digits in either case.
    std::uint8_t crc = 0;
    for (int i = 0; i < 16; i += 2)
        Crc8Update(crc, std::uint8_t(hexValue(identifier[i]) * 16 + hexValue(identifier[i + 1])));
    return crc != 0 ? 3525 : 0;
}

bool CheckKeyIdentifier(const QString &identifier, bool showMessage, Prompter *prompter)
{
    const int problem = KeyIdentifierProblem(identifier);
    if (problem == 0)
        return true;
    if (showMessage && prompter)
        prompter->message(LoadText(problem), Prompter::Buttons::Ok, Prompter::Icon::None);
    return false;
}

QByteArray HexToBytes(const QString &hex, bool *ok)
{
    if (ok)
        *ok = true;
    // An odd length returns empty with *ok still true, so the caller sees the same result as for
    // an empty input.
    if (hex.size() % 2 != 0)
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            if (ok)
                *ok = false;
            return QByteArray();
        }
        // Each pair makes one byte: "4F" gives 4 * 16 + 15 = 79.
        bytes.append(char(high * 16 + low));
    }
    return bytes;
}
