#pragma once

#include <QByteArray>

namespace sim {

// The 32-byte block at the start of a transfer medium and of a register image.
struct MediumHeader {
    QByteArray name = QByteArray(20, ' '); // the lock's 20-character name
    char type = 0;                         // '1' keys for the lock, '2' register, '3' keys from the lock
    int keyCount = 0;
    int registerIndex = 0; // the lock's register write index
    bool valid = false;
    int clock = -1; // the unit's minute counter at the copy, -1 for none

    QByteArray encode() const;
    static MediumHeader decode(const QByteArray &bytes);
};

// A memory touch device of 8 KiB. A new one is all zeros, so its header reads
// as "type 0, not valid".
struct TransferMedium {
    static constexpr int Size = 8192;
    static constexpr int HeaderSize = 32;
    static constexpr int KeyBytes = 8;

    QByteArray memory = QByteArray(Size, '\0');

    MediumHeader header() const { return MediumHeader::decode(memory.left(HeaderSize)); }
    void setHeader(const MediumHeader &h) { memory.replace(0, HeaderSize, h.encode()); }
    // The identifiers stored after the header (count taken from the header).
    QList<QByteArray> keys() const;
    // Writes header and keys; the rest of the memory is left as it was.
    void writeKeys(MediumHeader h, const QList<QByteArray> &ids);
};

} // namespace sim
