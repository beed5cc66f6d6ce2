// Every command the program sends, answered by the device it is meant for.

#include "sim_test_util.h"

#include "sim/sim_state.h"
#include "sim/sim_util.h"

#include <gtest/gtest.h>

using sim::SimLine;

namespace {

const QByteArray KeyA = "01112C1B0A00004E";
const QByteArray KeyB = "01142E1C0A0000A0";

struct Case {
    const char *device;
    const char *command;
    const char *reply;
};

class DeviceCommands : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceCommands, AnswersAsTheProgramExpects)
{
    const Case c = GetParam();
    SimLine line;
    line.lock().setName("Oak Street 5");
    line.lock().setKeys({KeyA, KeyB});
    line.connect(QByteArray(c.device) == "lock" ? SimLine::Device::Lock : SimLine::Device::Programmer);
    EXPECT_EQ(roundTrip(line, c.command), QByteArray(c.reply)) << c.device << " " << c.command;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceCommands,
    ::testing::Values(Case{"lock", "@V", "OK\r\n"}, Case{"lock", "@O=Birch 1           ", "OK\r\n"},
                      Case{"lock", "@Z=0123456789abcdef", "OK\r\n"}, Case{"lock", "@Z=0123456789abcde", "ERR\r\n"},
                      Case{"lock", "@T=1", "OK\r\n"}, Case{"lock", "@T=2", "OK\r\n"}, Case{"lock", "@T=3", "OK\r\n"},
                      Case{"lock", "@T=4", "ERR\r\n"},
                      Case{"lock", "@P", "002\r\n01112C1B0A00004E\r\n01142E1C0A0000A0\r\n"},
                      Case{"lock", "@S", "Oak Street 5        \r\nOK\r\n"}, Case{"lock", "@A", "ERR\r\n"},
                      Case{"lock", "@v", "ERR\r\n"}, Case{"programmer", "@V", "OK\r\n"},
                      Case{"programmer", "@O=Birch 1           ", "OK\r\n"},
                      Case{"programmer", "@Z=0123456789abcdef", "OK\r\n"}, Case{"programmer", "@T=1", "OK\r\n"},
                      Case{"programmer", "@T=2", "OK\r\n"}, Case{"programmer", "@T=3", "OK\r\n"},
                      Case{"programmer", "@P", "ERR\r\n"}, Case{"programmer", "@D", "ERR\r\n"},
                      // Nothing to answer until a medium is applied.
                      Case{"programmer", "@F", ""}, Case{"programmer", "@N", ""},
                      // No kind of transfer set yet.
                      Case{"programmer", "@A", "ERR\r\n"}));

TEST(LockUnit, StoresWhatItIsSentAndListsItBack)
{
    SimLine line;
    line.lock().setKeys({KeyA});
    EXPECT_EQ(roundTrip(line, "@V"), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "@O=Elm 3              "), "OK\r\n"); // the 20 characters with their blanks
    EXPECT_EQ(line.lock().name(), "Elm 3               ");
    // Keys arrive in lower case and keep their positions, a repeated one included.
    for (const QByteArray &id : {KeyB, KeyA, KeyB})
        EXPECT_EQ(roundTrip(line, "@Z=" + id.toLower()), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "@P"), "003\r\n" + KeyB + "\r\n" + KeyA + "\r\n" + KeyB + "\r\n");
    EXPECT_EQ(roundTrip(line, "@S"), "Elm 3               \r\nOK\r\n");
    // An empty memory.
    roundTrip(line, "@V");
    EXPECT_EQ(roundTrip(line, "@P"), "000\r\n");
}

TEST(LockUnit, KeyMemoryHolds511Keys)
{
    SimLine line;
    for (int i = 0; i < sim::LockUnit::MaxKeys; ++i)
        ASSERT_TRUE(line.lock().addKey(sim::makeKeyId(1, quint64(i))));
    EXPECT_EQ(roundTrip(line, "@Z=" + KeyA), "ERR\r\n");
    EXPECT_TRUE(roundTrip(line, "@P").startsWith("511\r\n"));
}

TEST(SimLine, AssemblesCommandLinesFromPieces)
{
    SimLine line;
    line.receive("@");
    line.receive("S\r");
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "                    \r\nOK\r\n");
    // Noise before "@" is skipped; a line without "@" is ignored; bare LF ends a line.
    EXPECT_EQ(roundTrip(line, QByteArray("\x00\xFF--@V", 6)), "OK\r\n");
    EXPECT_EQ(roundTrip(line, "hello"), "");
    line.receive("@V\n");
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "OK\r\n");
    EXPECT_EQ(line.commandLog().first(), "@S");
}

TEST(SimLine, OnlyTheDeviceOnTheLineAnswers)
{
    SimLine line;
    line.lock().setName("Lock");
    line.programmer().setName("Programmer");
    line.connect(SimLine::Device::Programmer);
    EXPECT_EQ(roundTrip(line, "@O=Other"), "OK\r\n");
    EXPECT_EQ(line.lock().name(), "Lock                ");
    EXPECT_EQ(line.programmer().name(), "Other               ");
    // Touching a key while the programmer is on the line records it but says nothing.
    line.lock().setKeys({KeyA});
    line.touch(KeyA);
    line.advance(1);
    EXPECT_EQ(line.takeOutput(), "");
    EXPECT_EQ(line.lock().recordCount(), 1);
    // Half a command is lost with the switch.
    line.receive("@");
    line.connect(SimLine::Device::Lock);
    EXPECT_EQ(roundTrip(line, "S"), "");
    EXPECT_EQ(roundTrip(line, "@S"), "Lock                \r\nOK\r\n");
}

TEST(KeyIdentifiers, CarryTheOneWireCrc)
{
    // The worked example of the 1-Wire family: ROM 02 1C B8 01 00 00 00 with CRC A2.
    EXPECT_EQ(sim::crc8(QByteArray::fromHex("021CB801000000")), 0xA2);
    EXPECT_EQ(sim::makeKeyId(0x02, 0x01B81C), "021CB801000000A2");
    // Every demo key checks out: the CRC over all eight bytes is zero.
    const QList<QByteArray> keys = sim::demoKeys();
    EXPECT_EQ(keys.size(), 8);
    for (const QByteArray &id : keys) {
        EXPECT_TRUE(sim::isKeyId(id));
        EXPECT_EQ(id, id.toUpper());
        EXPECT_EQ(sim::crc8(QByteArray::fromHex(id)), 0) << id.constData();
    }
}

} // namespace
