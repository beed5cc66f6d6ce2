// The transfer medium between the programmer and the lock: prepared with "@A",
// carried to the lock, read back with "@F" and "@N".

#include "sim_test_util.h"

#include "sim/sim_util.h"

#include <gtest/gtest.h>

using sim::LockUnit;
using sim::MediumHeader;
using sim::SimLine;
using sim::TransferMedium;

namespace {

// Stored names are padded with blanks to 20 characters, so this value is already in the form the
// lock and the header give back, and comparisons with it need no trimming.
const QByteArray Name = "Maple Court 3       ";

// Each test starts from a lock holding this name and three keys, with the programmer on the line,
// so every command goes to the programmer.
class MediumPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        line.lock().setName(Name);
        for (quint64 i = 1; i <= 3; ++i)
            lockKeys.append(sim::makeKeyId(1, 0x100 * i));
        line.lock().setKeys(lockKeys);
        line.connect(SimLine::Device::Programmer);
    }

    // Prepares the applied medium like the program does and returns the "@A" reply.
    QByteArray prepare(int kind, const QByteArray &name = Name)
    {
        EXPECT_EQ(roundTrip(line, "@O=" + name), "OK\r\n");
        EXPECT_EQ(roundTrip(line, "@T=" + QByteArray::number(kind)), "OK\r\n");
        // "@A" is given 2000 ms because the answer comes one "*" per page written, then "OK".
        return roundTrip(line, "@A", 2000);
    }

    // Reads the header through "@F". The 71 bytes are "#" CR LF plus two lines of 32 hex
    // characters with CR LF (3 + 2 × 34). That gives 32 header bytes, which are decoded.
    MediumHeader headerViaF()
    {
        const QByteArray reply = roundTrip(line, "@F");
        EXPECT_EQ(reply.size(), 71);
        EXPECT_TRUE(reply.startsWith("#\r\n"));
        const QList<QByteArray> lines = replyLines(reply.mid(3));
        EXPECT_EQ(lines.size(), 2);
        return MediumHeader::decode(hexPayload(lines));
    }

    SimLine line;
    QList<QByteArray> lockKeys;
};

TEST_F(MediumPaths, KeysFetchedFromTheLock)
{
    ASSERT_TRUE(line.applyMedium());
    EXPECT_EQ(prepare(3), "*OK\r\n");
    MediumHeader h = headerViaF();
    EXPECT_EQ(h.type, '3');
    EXPECT_EQ(h.name, Name);
    EXPECT_FALSE(h.valid); // nothing fetched yet

    // Carrying moves the medium to the lock, so it is applied again before the programmer can read
    // what the lock wrote.
    ASSERT_EQ(line.carryMedium(), LockUnit::MediumOutcome::KeysCopied);
    ASSERT_TRUE(line.applyMedium());
    h = headerViaF();
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.keyCount, 3);

    // "#", two header lines, two lines for three keys (the last half unused), "OK".
    const QByteArray reply = roundTrip(line, "@N");
    // Line ends fall at 1, 35 and 69: "#", then two header lines of 34 bytes each. The key lines
    // start at 71 and hold two keys per 32 hex characters.
    EXPECT_EQ(reply.indexOf("\r\n"), 1);
    EXPECT_EQ(reply.indexOf("\r\n", 3), 35);
    EXPECT_EQ(reply.indexOf("\r\n", 37), 69);
    EXPECT_EQ(reply.size(), 71 + 2 * 34 + 4);
    EXPECT_TRUE(reply.endsWith("\r\nOK\r\n"));
    EXPECT_EQ(reply.mid(71, 32), lockKeys.at(0) + lockKeys.at(1));
    // 105 is 71 + 34, the start of the second key line.
    EXPECT_EQ(reply.mid(105, 16), lockKeys.at(2));
}

TEST_F(MediumPaths, RegisterFetchedFromTheLock)
{
    line.lock().recordEvent(1, 42, 0);
    line.applyMedium();
    EXPECT_EQ(prepare(2), "*OK\r\n");
    EXPECT_EQ(headerViaF().type, '2');
    line.carryMedium();
    line.applyMedium();

    const QByteArray reply = roundTrip(line, "@N");
    // 17347 is 3 for "#" CR LF, 17340 for 510 lines of 34 bytes carrying the 8160-byte register
    // image, and 4 for "OK" CR LF.
    ASSERT_EQ(reply.size(), 17347);
    EXPECT_TRUE(reply.startsWith("#\r\n"));
    EXPECT_TRUE(reply.endsWith("\r\nOK\r\n"));
    EXPECT_EQ(hexPayload(replyLines(reply.mid(3, 17340))), line.lock().registerImage());
}

TEST_F(MediumPaths, KeysCarriedToTheLockWhenTheNameMatches)
{
    QList<QByteArray> newKeys;
    for (quint64 i = 1; i <= 9; ++i)
        newKeys.append(sim::makeKeyId(1, 0xABC000 + i));
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");
    roundTrip(line, "@O=" + Name);
    for (const QByteArray &id : newKeys)
        EXPECT_EQ(roundTrip(line, "@Z=" + id.toLower()), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "@T=1"), "OK\r\n");
    line.applyMedium();
    // 32 header bytes and 9 keys of 8 bytes: four pages, one "*" each.
    EXPECT_EQ(roundTrip(line, "@A", 2000), "****OK\r\n");
    const MediumHeader h = headerViaF();
    EXPECT_EQ(h.type, '1');
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.keyCount, 9);

    // Another lock refuses the keys, this one takes them.
    const TransferMedium medium = *line.medium();
    line.lock().setName("Somewhere Else");
    // A lock with another name refuses the medium and keeps its own three keys.
    EXPECT_EQ(line.carryMedium(), LockUnit::MediumOutcome::NameDiffers);
    EXPECT_EQ(line.lock().keys(), lockKeys);
    line.lock().setName(Name);
    EXPECT_EQ(line.carryMedium(), LockUnit::MediumOutcome::KeysTaken);
    EXPECT_EQ(line.lock().keys(), newKeys);

    // A lock without a name takes the name as well.
    line.lock().setName("");
    line.setMedium(medium, SimLine::MediumPlace::InHand);
    EXPECT_EQ(line.carryMedium(), LockUnit::MediumOutcome::KeysTaken);
    EXPECT_EQ(line.lock().name(), Name);
}

TEST_F(MediumPaths, BlankMediumIsIgnoredByTheLock)
{
    // Carrying a medium that was never prepared changes nothing. Its header then reads as type 0,
    // with no keys and not valid.
    EXPECT_EQ(line.carryMedium(), LockUnit::MediumOutcome::NotPrepared);
    line.applyMedium();
    const MediumHeader h = headerViaF();
    EXPECT_EQ(h.type, 0);
    EXPECT_EQ(h.keyCount, 0);
    EXPECT_FALSE(h.valid);
}

TEST_F(MediumPaths, ProgrammerWaitsForTheMediumAndPausesWhileItIsOff)
{
    for (quint64 i = 0; i < 20; ++i)
        roundTrip(line, "@Z=" + sim::makeKeyId(1, i));
    roundTrip(line, "@T=1");
    // 32 + 160 bytes: six pages.
    EXPECT_EQ(roundTrip(line, "@A", 5000), "");
    line.applyMedium();
    line.advance(sim::MediumProgrammer::PageWriteMs * 2);
    EXPECT_EQ(line.takeOutput(), "**");
    // Taking the medium off after two pages pauses the work. Once it is applied again, only the
    // four pages still to write follow.
    line.removeMedium();
    line.advance(3000);
    EXPECT_EQ(line.takeOutput(), "");
    line.applyMedium();
    line.advance(sim::MediumProgrammer::PageWriteMs * 4);
    EXPECT_EQ(line.takeOutput(), "****OK\r\n");
    EXPECT_EQ(line.medium()->header().keyCount, 20);

    // A new command ends a wait for the medium.
    line.removeMedium();
    // "@F" waits for the medium. "@T=3" cancels that wait, so applying the medium afterwards
    // brings no header reply.
    EXPECT_EQ(roundTrip(line, "@F"), "");
    EXPECT_EQ(roundTrip(line, "@T=3"), "OK\r\n");
    line.applyMedium();
    line.advance(100);
    EXPECT_EQ(line.takeOutput(), "");
}

TEST_F(MediumPaths, LongHeaderReplyHasTwoLeadingLines)
{
    line.programmer().setLongHeaderReply(true);
    line.applyMedium();
    const QByteArray reply = roundTrip(line, "@F");
    // 93 bytes is 21 leading characters split over two lines, plus two 32-character header lines,
    // plus four CR LF pairs (21 + 64 + 8).
    ASSERT_EQ(reply.size(), 93);
    const QList<QByteArray> lines = replyLines(reply);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0).size() + lines.at(1).size(), 21);
    EXPECT_EQ(lines.at(2).size(), 32);
    EXPECT_EQ(lines.at(3).size(), 32);
}

} // namespace
