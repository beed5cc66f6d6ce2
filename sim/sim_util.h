#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Small helpers of the simulated devices. They are written from the device
// side on purpose and share nothing with the program's own parsers.
namespace sim {

// The two short answers of both devices.
inline const QByteArray Ok = "OK\r\n";
inline const QByteArray Refused = "ERR\r\n";

// 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, reflected 0x8C, initial value 0).
quint8 crc8(const QByteArray &bytes);

// A key identifier as the devices print it: 16 upper-case hex digits, byte 1
// first: family code, the six serial bytes (least significant first), CRC-8.
QByteArray makeKeyId(quint8 family, quint64 serial);

// True for exactly 16 hex digits in either case.
bool isKeyId(const QByteArray &text);

// Lines of 32 upper-case hex digits (16 bytes) ended by CR LF, as the devices
// send data; a short last piece is filled with 0xFF.
QByteArray hexLines(const QByteArray &bytes);

// Names travel in the Windows-1250 code page.
QByteArray toCodePage(const QString &text);
QString fromCodePage(const QByteArray &bytes);

// A lock name as the devices keep it: exactly 20 bytes, blank-filled or cut.
QByteArray fixName(const QByteArray &name);

} // namespace sim
