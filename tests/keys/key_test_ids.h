#pragma once

#include "storage/lock_file.h"

#include <QString>
#include <cstdint>

// Valid key identifiers for tests: family code 01, a serial number, and the
// 1-Wire CRC-8 computed here bit by bit (independently of the program's table).
inline QString TestKeyId(std::uint64_t serial, std::uint8_t family = 0x01)
{
    std::uint8_t bytes[7] = {family};
    for (int i = 1; i < 7; ++i)
        bytes[i] = std::uint8_t(serial >> (8 * (i - 1)));
    std::uint8_t crc = 0;
    for (std::uint8_t b : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = (crc ^ b) & 1;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            b >>= 1;
        }
    }
    QString id;
    for (std::uint8_t b : bytes)
        id += QString::asprintf("%02X", b);
    return id + QString::asprintf("%02X", crc);
}

inline KeyRecord TestKey(std::uint64_t serial, const QString &owner, const QString &ordinal = {},
                         const QString &floor = {}, const QString &apartment = {}, const QString &note = {},
                         bool voting = false)
{
    KeyRecord k;
    k.Identifier = TestKeyId(serial);
    k.Owner = owner;
    k.OrdinalNumber = ordinal;
    k.Floor = floor;
    k.ApartmentNumber = apartment;
    k.Note = note;
    k.VotingRight = voting;
    return k;
}

inline KeyList TestKeyList(std::initializer_list<KeyRecord> keys)
{
    KeyList list{KeyRecord{}};
    for (const KeyRecord &k : keys)
        list.append(k);
    return list;
}
