// Devices that take their time over a command, and a medium exchanged
// between two commands.
#include "sim/command_shell.h"
#include "sim/sim_line.h"
#include "sim/sim_util.h"
#include "sim_test_util.h"

#include <gtest/gtest.h>

using sim::SimLine;

// "slow N KIND" sets a processing time for one command kind; the lower-case "z=" comes back as
// "Z=", and each answer lists every per-kind time then in force.
TEST(SlowDevices, ProcessingTimePerCommandAndKindInTurn)
{
    SimLine line;
    sim::CommandShell shell(line);
    EXPECT_EQ(shell.execute("slow 1500 V"), "1500 ms for V\n");
    EXPECT_EQ(shell.execute("slow 100 z="), "100 ms for Z=, 1500 ms for V\n");
    // One ms short of the 1500 ms set for V, so nothing has come out yet.
    EXPECT_EQ(roundTrip(line, "@V", 1499), "");
    // A command sent meanwhile waits its turn, then takes its own time.
    EXPECT_EQ(roundTrip(line, "@Z=01112C1B0A00004E", 1), "OK\r\n");
    // The "OK" just read was V's, done at 1499 + 1 = 1500 ms. Z= is worked on only from then, so
    // its 100 ms end 99 + 1 ms later.
    line.advance(99);
    EXPECT_EQ(line.takeOutput(), "");
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "OK\r\n");
    // The Z= command stored the key it carried, so the lock now holds exactly one.
    EXPECT_EQ(line.lock().keys().size(), 1);
    // Other commands take no time; "slow N" applies to all of them.
    EXPECT_EQ(roundTrip(line, "@S"), QByteArray(20, ' ') + "\r\nOK\r\n");
    // Without a kind the time applies to every command, so @S sent now stays silent for 49 ms.
    shell.execute("slow 50");
    EXPECT_EQ(roundTrip(line, "@S", 49), "");
    // "slow off" drops only the general time; the per-kind times stay until they are removed one
    // by one.
    EXPECT_EQ(shell.execute("slow off"), "100 ms for Z=, 1500 ms for V\n");
    shell.execute("slow off V");
    shell.execute("slow off Z=");
    // The pending @S finishes at 49 + 1 = 50 ms, and its answer is discarded so that the final @V
    // reply is read alone.
    line.advance(1);
    line.takeOutput();
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");
}

// The medium write begins only once the 1500 ms of processing for @A are over, so "*OK" needs
// another PageWriteMs after them.
TEST(SlowDevices, TheMediumWriteStartsWhenTheCommandIsWorkedOn)
{
    SimLine line;
    line.connect(SimLine::Device::Programmer);
    line.applyMedium();
    line.setProcessingMs(1500);
    EXPECT_EQ(roundTrip(line, "@T=2", 1500), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "@A", 1500), "");
    line.advance(sim::MediumProgrammer::PageWriteMs);
    EXPECT_EQ(line.takeOutput(), "*OK\r\n");
}

TEST(SlowDevices, MediumSwappedAfterTheHeaderRead)
{
    SimLine line;
    sim::CommandShell shell(line);
    line.lock().setName("Oak street 5");
    line.lock().setKeys({sim::makeKeyId(0x01, 1), sim::makeKeyId(0x01, 2)});
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.type = '3';
    m.setHeader(h);
    line.setMedium(m, SimLine::MediumPlace::InHand);
    line.carryMedium();
    line.connect(SimLine::Device::Programmer);
    line.applyMedium();
    // The new name is padded to twenty characters, as names are stored.
    EXPECT_EQ(shell.execute("medium swap Elm street 9"),
              "after the next \"@F\" the medium becomes one of \"Elm street 9        \"\n");
    const QByteArray header = roundTrip(line, "@F");
    EXPECT_EQ(line.medium()->header().name, "Oak street 5        ") << "not before the next command";
    // Any command after the @F carries out the swap.
    roundTrip(line, "@S");
    const sim::TransferMedium *swapped = line.medium();
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->header().name, "Elm street 9        ");
    EXPECT_EQ(swapped->header().type, '3');
    EXPECT_EQ(swapped->keys().size(), 2);
    EXPECT_FALSE(swapped->keys().contains(sim::makeKeyId(0x01, 1)));
    // Each new identifier must end in the CRC-8 of its first seven bytes, which are its first 14
    // hex digits.
    for (const QByteArray &id : swapped->keys())
        EXPECT_EQ(sim::crc8(QByteArray::fromHex(id.left(14))), quint8(QByteArray::fromHex(id.right(2)).at(0)));
    // The reply keeps the first three bytes of the earlier @F answer and shows the first 32 bytes
    // of the new medium's memory as hex lines.
    EXPECT_EQ(roundTrip(line, "@F"), header.left(3) + sim::hexLines(swapped->memory.left(32)));
}
