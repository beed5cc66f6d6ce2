#pragma once

#include <QByteArray>
#include <QVector>

// The event register of a lock as it comes off the line: a 32-byte header
// block, then 254 blocks of 32 bytes, each holding ten 3-byte records and two
// spare bytes. The records form a ring of 2540 that the lock fills in order;
// the header's write index names the record it will write next.
struct RegisterImage {
    static constexpr int Size = 8160;
    static constexpr int Records = 2540;
    static constexpr int HeaderSize = 32;
    static constexpr int NeverWritten = 511; // KeyIndex of a record the lock never wrote

    QByteArray bytes; // exactly Size bytes

    // The header's write index (bytes 24-25) and minute counter (bytes 27-28,
    // 255 255 for none), read straight from the image.
    int writeIndex() const;
    bool hasClockReading() const;
    int clockReading() const;
};

struct RegisterRecord {
    int KeyIndex = 0;   // slot in the lock, 0-based; 511 never written
    int ClockValue = 0; // the unit's minute counter at the event
    int Vote = 0;       // 0 none, 1 no, 2 yes, 3 cancel; always 0 outside voting mode
};

// Largest counter reading: 13 bits in voting mode (the top bits carry the vote), else 15.
inline int ClockRange(bool voting)
{
    return voting ? 8191 : 32767;
}

// The unit's own mode, told by the bits its counter uses: a voting unit's
// counter has 13 bits, so a reading above them (and within 15) comes from a
// unit that does not vote. False when the register cannot tell.
inline bool CounterShowsNoVoting(const RegisterImage &image)
{
    return image.hasClockReading() && image.clockReading() > ClockRange(true) &&
           image.clockReading() <= ClockRange(false);
}

RegisterRecord DecodeRecord(const RegisterImage &image, int p, bool voting);
// The three bytes of record p as the image holds them.
QByteArray RecordBytes(const RegisterImage &image, int p);
// How many records the lock has written: the write index, or the whole ring
// once it has wrapped (record 2539 written).
int RecordCount(const RegisterImage &image);

// The records the lock has written, newest first: W - 1 down to 0 and, once
// the ring has wrapped (record 2539 written), 2539 down to W. Empty for a
// write index outside the ring.
QVector<RegisterRecord> RecordsNewestFirst(const RegisterImage &image, bool voting);
