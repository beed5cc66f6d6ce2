// Pacing of the output at 9600 bit/s and the faults injected on the line.

#include "sim_test_util.h"

#include "sim/command_shell.h"
#include "sim/transfer_medium.h"

#include "support/fake_clock.h"
#include "support/sim_port.h"

#include <gtest/gtest.h>

using sim::SimLine;

namespace {

TEST(Pacing, OneCharacterEveryTenBitsAt9600)
{
    SimLine line;
    line.receive("@V\r\n"); // taken in at once; only the answer is paced here
    line.setPaced(true);
    // "OK" CR LF ends at 1.04, 2.08, 3.13 and 4.17 ms.
    QByteArray got;
    const int expected[] = {0, 0, 1, 2, 3, 4, 4};
    for (int ms = 0; ms <= 6; ++ms) {
        got += line.takeOutput();
        EXPECT_EQ(got.size(), expected[ms]) << "at " << ms << " ms";
        line.advance(1);
    }
    EXPECT_EQ(got, "OK\r\n");
}

TEST(Pacing, RegisterTakesEighteenSecondsAndRepliesQueueBehindEachOther)
{
    SimLine line;
    line.receive("@D\r\n@V\r\n"); // taken in at once; only the answers are paced here
    line.setPaced(true);
    EXPECT_EQ(line.nextDueMs(), 2); // the first character is complete after 1.04 ms
    // 17340 + 4 characters of 1/960 s: the last one is complete at 18066.7 ms.
    line.advanceTo(18066);
    EXPECT_EQ(line.takeOutput().size(), 17343);
    line.advanceTo(18067);
    EXPECT_EQ(line.takeOutput(), "\n");
    EXPECT_EQ(line.nextDueMs(), -1);
}

// Time on the line is finer than a millisecond: the unit takes a command the
// moment its line feed has arrived and answers from that moment, wherever the
// clock was moved to in between.
TEST(Pacing, CommandIsTakenWhenItsLastCharacterArrives)
{
    SimLine line;
    line.setPaced(true);
    line.advanceToUnits(123);
    line.receive("@V\r\n");
    EXPECT_EQ(line.nextDueUnits(), 123 + 4 * SimLine::UnitsPerChar);
    line.advanceToUnits(123 + 4 * SimLine::UnitsPerChar - 1);
    EXPECT_TRUE(line.commandLog().isEmpty()) << "the line feed is still on its way";
    line.advanceToUnits(123 + 6 * SimLine::UnitsPerChar + 500);
    EXPECT_EQ(line.commandLog(), QList<QByteArray>{"@V"});
    EXPECT_EQ(line.takeOutput(), "OK");
    EXPECT_EQ(line.nextDueUnits(), 123 + 7 * SimLine::UnitsPerChar);
}

TEST(Pacing, UnpacedRepliesAreThereAtOnce)
{
    SimLine line;
    line.receive("@D\r\n");
    EXPECT_EQ(line.takeOutput().size(), 17340);
}

TEST(Faults, EachOneShotFaultHitsTheNextReplyOnly)
{
    SimLine line;
    line.lock().setName("Cedar 9");
    line.lock().setKeys({"01112C1B0A00004E", "01142E1C0A0000A0"});

    line.dropNextReply();
    EXPECT_EQ(roundTrip(line, "@V"), "");
    EXPECT_EQ(line.lock().keys().size(), 0); // carried out, only the answer is lost
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");

    line.garbleNextLine();
    EXPECT_EQ(roundTrip(line, "@S"), "Cedar 9   ?         \r\nOK\r\n");
    line.garbleNextLine();
    EXPECT_EQ(roundTrip(line, "@V"), "O?\r\n");

    line.lock().setKeys({"01112C1B0A00004E", "01142E1C0A0000A0"});
    line.cutNextReply();
    EXPECT_EQ(roundTrip(line, "@P"), QByteArray("002\r\n01112C1B0A00004E\r\n01142E1C0A0000A0\r\n").left(20));
    line.cutNextReply(4);
    EXPECT_EQ(roundTrip(line, "@S"), "Ceda");

    line.delayNextReply(1500);
    EXPECT_EQ(roundTrip(line, "@V", 1499), "");
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");
}

TEST(Faults, ShellFaultsForTheTransfersThatMustNotLie)
{
    SimLine line;
    sim::CommandShell shell(line);
    line.lock().setKeys({"01112C1B0A00004E", "01142E1C0A0000A0"});

    // A late answer aimed at one command: the replies before it are on time.
    EXPECT_EQ(shell.execute("fault late 1800 T="), "faults: late 1800 on T=\n");
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "@T=2", 1799), "");
    EXPECT_EQ(roundTrip(line, "@V", 1), "OK\r\nOK\r\n") << "what follows queues behind the late one";

    // A memory that is full before the last key.
    EXPECT_EQ(shell.execute("memory 1"), "key memory takes 1 keys\n");
    EXPECT_EQ(roundTrip(line, "@Z=01112C1B0A00004E"), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "@Z=01142E1C0A0000A0"), "ERR\r\n");

    shell.execute("memory 511");
    line.lock().setKeys({"01112C1B0A00004E", "01142E1C0A0000A0", "0133F01B0A0000E5"});
    shell.execute("fault lower");
    EXPECT_EQ(roundTrip(line, "@P"), "003\r\n01112c1b0a00004e\r\n01142e1c0a0000a0\r\n0133f01b0a0000e5\r\n");
    shell.execute("fault flip");
    EXPECT_EQ(roundTrip(line, "@P"), "003\r\n01112C1B0A00004E\r\n11142E1C0A0000A0\r\n0133F01B0A0000E5\r\n");
    shell.execute("fault extra");
    EXPECT_EQ(roundTrip(line, "@P"),
              "003\r\n01112C1B0A00004E\r\n01142E1C0A0000A0\r\n0133F01B0A0000E5\r\n0133F01B0A0000E5\r\n");
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");

    // Faults held back for the key list: the name before it comes whole.
    line.lock().setName("Oak");
    EXPECT_EQ(shell.execute("fault garble on P"), "faults: garble, on P\n");
    shell.execute("fault lower on P");
    EXPECT_EQ(roundTrip(line, "@S"), "Oak                 \r\nOK\r\n");
    const QByteArray listed = roundTrip(line, "@P");
    EXPECT_NE(listed, "003\r\n01112c1b0a00004e\r\n01142e1c0a0000a0\r\n0133f01b0a0000e5\r\n") << "garbled too";
    EXPECT_EQ(listed.toLower(), listed);
    EXPECT_EQ(shell.execute("fault clear"), "faults: none\n");
}

TEST(Faults, HeaderSplitsAndAdapterPieces)
{
    SimLine line;
    sim::CommandShell shell(line);
    line.lock().setName("Oak street 5");
    line.connect(SimLine::Device::Programmer);
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.name = "Oak street 5";
    h.type = '3';
    m.setHeader(h);
    line.setMedium(m, SimLine::MediumPlace::OnProgrammer);

    EXPECT_EQ(shell.execute("header split ok"), "header reply split, then OK\n");
    const QList<QByteArray> lines = replyLines(roundTrip(line, "@F", 100));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "3");
    EXPECT_EQ(lines[1], "Oak street 5        ");
    EXPECT_EQ(lines[4], "OK");

    // Paced, in pieces of 64: nothing until a piece is full, the rest at the end.
    shell.execute("header long plain");
    EXPECT_EQ(shell.execute("chunk 64"), "output in pieces of 64 bytes\n");
    line.setPaced(true);
    line.receive("@F\r\n");
    QList<qsizetype> pieces;
    for (int ms = 0; ms < 200; ++ms) {
        line.advance(1);
        const QByteArray got = line.takeOutput();
        if (!got.isEmpty())
            pieces << got.size();
    }
    EXPECT_EQ(pieces, (QList<qsizetype>{64, 29}));
}

TEST(Faults, CutAndDelayCoverTheWholeMediumReply)
{
    SimLine line;
    line.connect(SimLine::Device::Programmer);
    line.applyMedium();
    roundTrip(line, "@T=1");
    for (int i = 0; i < 8; ++i)
        roundTrip(line, "@Z=0123456789ABCDEF");
    line.cutNextReply(2);
    EXPECT_EQ(roundTrip(line, "@A", 1000), "**"); // three pages, no "OK"
    line.delayNextReply(500);
    EXPECT_EQ(roundTrip(line, "@A", 499), "");
    line.advance(200);
    EXPECT_EQ(line.takeOutput(), "***OK\r\n");
}

TEST(Faults, StoppedLineNeitherActsNorAnswers)
{
    SimLine line;
    line.setSilent(true);
    EXPECT_EQ(roundTrip(line, "@O=Gone"), "");
    line.lock().setKeys({"01112C1B0A00004E"});
    line.touch("01112C1B0A00004E");
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "");
    EXPECT_EQ(line.lock().name().trimmed(), "");
    line.setSilent(false);
    EXPECT_EQ(roundTrip(line, "@O=Back"), "OK\r\n");
    EXPECT_EQ(line.lock().name().trimmed(), "Back");
    // A garble armed for the next line also catches a touch report.
    line.garbleNextLine();
    line.touch("01112C1B0A00004E");
    EXPECT_EQ(line.takeOutput(), "K=01112C1B?A00004E +\r\n");
    line.dropNextReply();
    line.clearFaults();
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");
}

TEST(SimPortTest, FollowsAFakeClockAndRecordsWhatWasWritten)
{
    FakeClock clock;
    SimPort port;
    port.line().setPaced(true);
    port.bindClock(&clock);
    port.CommOutput("@V\r\n");
    EXPECT_EQ(port.CommInput(), "");
    // Both directions are paced: 4.17 ms for "@V" CR LF, as much for "OK" CR LF.
    clock.advanceMs(5);
    EXPECT_EQ(port.CommInput(), "");
    clock.advanceMs(5);
    EXPECT_EQ(port.CommInput(), "OK\r\n");
    EXPECT_EQ(port.written(), "@V\r\n");
    port.advance(10); // explicit steps add to the clock's
    EXPECT_EQ(port.line().nowMs(), 20);

    port.setOpened(false);
    port.CommOutput("@S\r\n");
    clock.advanceMs(100);
    EXPECT_EQ(port.CommInput(), "");
    EXPECT_EQ(port.written(), "@V\r\n");
    EXPECT_FALSE(port.Opened());
}

} // namespace
