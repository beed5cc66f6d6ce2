// The event register as the lock keeps it and sends it: touches, the record
// format, the ring and the image read by "@D".

#include "sim_test_util.h"

#include "sim/command_shell.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using sim::LockUnit;
using sim::SimLine;

namespace {

const QByteArray KeyA = "01112C1B0A00004E";
const QByteArray KeyB = "01142E1C0A0000A0";
const QByteArray Stranger = "021CB801000000A2";

// Record p of an 8160-byte image, laid out in blocks of ten records of 3 bytes
// plus 2 spare bytes after the 32-byte header.
QByteArray recordBytes(const QByteArray &image, int p)
{
    return image.mid((p / 10) * 32 + (p % 10) * 3 + 32, 3);
}

QByteArray readImage(SimLine &line)
{
    const QByteArray reply = roundTrip(line, "@D");
    EXPECT_EQ(reply.size(), 17340);
    const QList<QByteArray> lines = replyLines(reply);
    EXPECT_EQ(lines.size(), 510);
    for (const QByteArray &l : lines)
        EXPECT_EQ(l.size(), 32);
    return hexPayload(lines);
}

TEST(Register, TouchReportsTheKeyAndRecordsAnOpening)
{
    SimLine line;
    line.lock().setKeys({KeyA, KeyB});
    line.lock().setCounter(0x1234);
    // The two characters after the identifier keep the line longer than the
    // bare identifier, which receivers need to take it as a touch.
    line.touch(KeyB.toLower());
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "K=" + KeyB + " +\r\n");
    line.touch(Stranger);
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "K=" + Stranger + " -\r\n");
    // Only the known key opened the door.
    ASSERT_EQ(line.lock().recordCount(), 1);
    const QByteArray image = readImage(line);
    EXPECT_EQ(recordBytes(image, 0), QByteArray::fromHex("011234"));
    EXPECT_EQ(recordBytes(image, 1), QByteArray::fromHex("FFFFFF"));
}

TEST(Register, RecordFormatWithAndWithoutVoting)
{
    struct Case {
        bool voting;
        int slot, clock, vote;
        const char *bytes;
    } cases[] = {
        {false, 0, 0, 0, "000000"},     {false, 300, 32767, 3, "2CFFFF"}, // slot bit 8 in bit 7; votes are not kept
        {false, 5, 40000, 0, "051C40"}, // a reading beyond the range wraps (40000 - 32768)
        {true, 7, 8191, 2, "075FFF"},   {true, 256, 0x0102, 1, "00A102"}, {true, 510, 0, 3, "FEE000"},
    };
    for (const Case &c : cases) {
        LockUnit lock;
        lock.setVoting(c.voting);
        lock.recordEvent(c.slot, c.clock, c.vote);
        EXPECT_EQ(lock.ring().left(3).toHex().toUpper(), QByteArray(c.bytes)) << c.slot << " " << c.clock;
        const LockUnit::Record r = lock.record(0);
        EXPECT_EQ(r.slot, c.slot);
        EXPECT_EQ(r.vote, c.voting ? c.vote : 0);
    }
}

TEST(Register, ImageHeaderAndRingWrap)
{
    SimLine line;
    line.lock().setName("Pine 7");
    line.lock().setKeys({KeyA, KeyB});
    line.lock().setCounter(0x0ABC);
    for (int i = 0; i < LockUnit::RegisterRecords + 3; ++i)
        line.lock().recordEvent(i % 2, i, 0);
    EXPECT_EQ(line.lock().writeIndex(), 3);
    EXPECT_EQ(line.lock().recordCount(), LockUnit::RegisterRecords);

    const QByteArray image = readImage(line);
    ASSERT_EQ(image.size(), 8160);
    EXPECT_EQ(image.left(20), "Pine 7              ");
    EXPECT_EQ(image.at(20), '2');
    EXPECT_EQ(image.mid(21, 2), QByteArray::fromHex("0002")); // keys
    EXPECT_EQ(image.mid(23, 2), QByteArray::fromHex("0003")); // write index
    EXPECT_EQ(image.at(25), 1);                               // valid
    EXPECT_EQ(image.mid(26, 2), QByteArray::fromHex("0ABC")); // minute counter
    // The newest record is W - 1 = 2 (event 2542), the oldest still held is W = 3.
    EXPECT_EQ(recordBytes(image, 2), QByteArray::fromHex("0009EE"));
    EXPECT_EQ(recordBytes(image, 3), QByteArray::fromHex("010003"));
    EXPECT_EQ(recordBytes(image, 2539), QByteArray::fromHex("0109EB"));
    // Spare bytes at the end of every block.
    EXPECT_EQ(image.mid(62, 2), QByteArray::fromHex("FFFF"));
}

TEST(Register, MinuteCounterFollowsTimeAndWraps)
{
    SimLine line;
    line.lock().setCounter(32766);
    line.advance(59999);
    EXPECT_EQ(line.lock().counter(), 32766);
    line.advance(1);
    EXPECT_EQ(line.lock().counter(), 32767);
    line.advance(60000);
    EXPECT_EQ(line.lock().counter(), 0);
    // Voting mode narrows the counter to 13 bits.
    line.lock().setCounter(9000);
    line.lock().setVoting(true);
    EXPECT_EQ(line.lock().counter(), 9000 & 8191);
    line.lock().setCounter(8191);
    line.lock().advanceMinutes(2);
    EXPECT_EQ(line.lock().counter(), 1);
}

} // namespace

namespace {

// Ages in counter minutes, oldest first, as the unit tells them.
QList<qint64> agesOldestFirst(const LockUnit &lock)
{
    QList<qint64> ages;
    for (const LockUnit::Aged &a : lock.recordsNewestFirst())
        ages.prepend(a.age);
    return ages;
}

TEST(Register, EveryWayOfAddingEventsKeepsTheRingInTimeOrder)
{
    SimLine line;
    sim::CommandShell shell(line);
    line.lock().setKeys({KeyA, KeyB});
    line.lock().setCounter(5000);
    line.touch(KeyA); // a live touch now
    shell.execute("event #2 30");
    shell.execute("events 40 2");
    QList<qint64> ages = agesOldestFirst(line.lock());
    ASSERT_EQ(ages.size(), 42);
    EXPECT_TRUE(std::is_sorted(ages.begin(), ages.end(), std::greater<>()));
    EXPECT_EQ(ages.last(), 0); // the touch stays the newest
    EXPECT_EQ(line.lock().record(41).slot, 0);

    // Past the ring's size: the oldest fall out, the ring wraps and stays in order.
    EXPECT_EQ(shell.execute("events 3000 20"), "3000 events added, write index 502\n");
    ages = agesOldestFirst(line.lock());
    ASSERT_EQ(ages.size(), LockUnit::RegisterRecords);
    EXPECT_TRUE(std::is_sorted(ages.begin(), ages.end(), std::greater<>()));
    EXPECT_EQ(ages.last(), 0);
    EXPECT_EQ(line.lock().record(501).slot, 0); // newest at W - 1
}

TEST(Register, ResetWrapAndAHeaderWithoutTheCounter)
{
    SimLine line;
    sim::CommandShell shell(line);
    line.lock().setKeys({KeyA});
    auto touch = [&line] {
        line.touch(KeyA);
        line.advance(1);
        line.takeOutput();
    };
    EXPECT_EQ(shell.execute("minute =32760"), "minute counter 32760\n");
    touch();
    EXPECT_EQ(shell.execute("minute +10"), "minute counter 2\n"); // wrapped
    touch();
    EXPECT_EQ(shell.execute("minute +101"), "minute counter 103\n");
    touch();
    EXPECT_EQ(shell.execute("reset"), "unit reset: minute counter back to 100\n");
    shell.execute("minute +2");
    touch();
    const QList<LockUnit::Aged> aged = line.lock().recordsNewestFirst();
    ASSERT_EQ(aged.size(), 4);
    const int clocks[] = {102, 103, 2, 32760};
    // The reset is not time: the touch after it counts as the same minute as the one before.
    const qint64 ages[] = {0, 0, 101, 111};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(aged.at(i).record.clock, clocks[i]) << i;
        EXPECT_EQ(aged.at(i).age, ages[i]) << i;
    }

    EXPECT_EQ(readImage(line).mid(26, 2), QByteArray::fromHex("0066"));
    shell.execute("minute none");
    EXPECT_EQ(readImage(line).mid(26, 2), QByteArray::fromHex("FFFF"));
    shell.execute("minute shown");
    EXPECT_EQ(readImage(line).mid(26, 2), QByteArray::fromHex("0066"));
}

TEST(Register, MediumCarriesTheImageAndTellsWhen)
{
    SimLine line;
    sim::CommandShell shell(line);
    line.lock().setName("Pine 7");
    line.lock().setKeys({KeyA});
    line.lock().setCounter(77);
    line.touch(KeyA);
    sim::MediumHeader prepared;
    prepared.name = "Pine 7";
    prepared.type = '2';
    sim::TransferMedium medium;
    medium.setHeader(prepared);
    line.setMedium(medium, SimLine::MediumPlace::InHand);
    const QString answer = shell.execute("medium carry");
    EXPECT_TRUE(QRegularExpression("^the lock copied its register onto the medium at "
                                   "\\d{1,2}\\.\\d{1,2}\\.\\d{4}-\\d{1,2}:\\d{1,2}:\\d{1,2}\\n$")
                    .match(answer)
                    .hasMatch())
        << answer.toStdString();
    ASSERT_TRUE(line.medium());
    EXPECT_EQ(line.medium()->memory.left(LockUnit::ImageSize), line.lock().registerImage());
}

} // namespace
