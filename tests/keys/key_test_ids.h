#pragma once

#include "sim/sim_util.h"
#include "storage/lock_file.h"

#include <QString>
#include <cstdint>

// Valid key identifiers for tests: family code 01 and a serial number, with
// the CRC made by the simulator (independently of the program's table).
inline QString TestKeyId(std::uint64_t serial, std::uint8_t family = 0x01)
{
    return QString::fromLatin1(sim::makeKeyId(family, serial));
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
