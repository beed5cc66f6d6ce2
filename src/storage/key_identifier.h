#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class Prompter;

// 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, reflected 0x8C, initial 0).
extern std::array<std::uint8_t, 256> Crc8Table;
void FillCrc8Table();
void Crc8Update(std::uint8_t &crc, std::uint8_t byte);

// True for a valid 16-character identifier whose last byte is the CRC of the
// first seven. Otherwise false, and with showMessage the reason (texts 3521,
// 3522, 3525) is shown through the prompter.
bool CheckKeyIdentifier(const QString &identifier, bool showMessage, Prompter *prompter);
// The number of the text that says why the identifier is not valid (3521,
// 3522 or 3525); 0 for a valid one.
int KeyIdentifierProblem(const QString &identifier);

// "41FF00" -> bytes 0x41 0xFF 0x00. Empty for an odd length; *ok false when a
// pair is not hexadecimal.
QByteArray HexToBytes(const QString &hex, bool *ok = nullptr);
