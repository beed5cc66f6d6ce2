#pragma once

#include "serial/transfer.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class TransferHost;

// The 32-byte block at the start of a transfer medium and of a register image.
struct PmHeader {
    QString LockName; // 20 characters, the lock code the medium was prepared for
    QChar MediumType; // '2' register, '3' keys (as prepared or as filled by the lock)
    int KeyCount = 0;
    int RegisterIndex = 0;  // the lock's register write index
    bool DataValid = false; // the lock has filled the medium
    QByteArray ClockBytes;  // five bytes; in a register image the first two are the minute counter

    bool operator==(const PmHeader &) const = default;
};

// Decodes the header from its 64 hexadecimal characters. False, with `header`
// left as it was, for text that is not 64 hexadecimal digits or whose key count
// or register index does not fit a signed 16-bit number.
bool DecodeMediumHeader(const QString &hex, PmHeader &header);

// "@F": asks the programmer for the header of the medium on its probe.
class ReadMediumHeaderTransfer : public Transfer {
public:
    ReadMediumHeaderTransfer(TransferHost &host, PmHeader &header);
    Outcome attempt() override;
    QString retryQuestion() const override;

    // Whether a captured "@F" reply holds the whole header: one or two
    // leading lines, however the programmer cuts them, then the two header
    // lines of 32 hexadecimal digits. Text after them does not matter.
    static bool ReplyComplete(const QString &captured);
    // The two header lines of a complete reply joined into 64 characters, or
    // an empty text when the reply does not (yet) hold them.
    static QString HeaderDigits(const QString &captured);

private:
    PmHeader &header_;
};

// Reads the header of the applied medium in frmNacitajFATzPM. True when it was
// read and decoded; then `header` holds it.
bool ReadMediumHeader(TransferHost &host, PmHeader &header);
