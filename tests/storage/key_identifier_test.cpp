/*
 * Tests the check of 16-hex-digit key identifiers, whose last byte must equal the CRC-8 of the
 * first seven. It also tests the CRC table and update routine the check relies on, and HexToBytes.
 * Failures are reported through a ScriptedPrompter that records each prompt, so the tests see both
 * the answer and the exact message shown.
 */
#include "storage/key_identifier.h"

#include "support/scripted_prompter.h"
#include "texts/load_text.h"

#include <gtest/gtest.h>

namespace {

const QString kValid = QStringLiteral("01C3B2A100000011");

} // namespace

TEST(Crc8, TableIsTheOneWireTable)
{
    // Fills the global table that Crc8Update reads; it has to run before the table is used.
    FillCrc8Table();
    const std::uint8_t first[] = {0, 94, 188, 226, 97, 63, 221, 131};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Crc8Table[std::size_t(i)], first[i]) << i;
    EXPECT_EQ(Crc8Table[255], 53);
    // The Maxim application-note example: ROM 02 1C B8 01 00 00 00 has CRC A2.
    std::uint8_t crc = 0;
    // Crc8Update folds each byte into crc in place. Seven bytes from a zero start give A2, which
    // is the final byte of the valid identifier 021CB801000000A2.
    for (std::uint8_t b : {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00})
        Crc8Update(crc, b);
    EXPECT_EQ(crc, 0xA2);
}

TEST(CheckKeyIdentifier, Answers)
{
    struct Case {
        QString text;
        int message; // 0 = valid
    };
    const Case cases[] = {
        {"0000000000000000", 0},
        {kValid, 0},
        {kValid.toLower(), 0},
        {"021CB801000000A2", 0},
        {kValid.left(15), 3521},
        {kValid + "0", 3521},
        {"", 3521},
        {"01C3B2A1000000G1", 3522},
        {"G1C3B2A100000011", 3522},
        {"01C3B2A10000001 ", 3522},
        {"01c3b2a1000000ß1", 3522}, // ß has a two-letter capital; the length stays 16
        {"01C3B2A100000012", 3525},
        {"11C3B2A100000011", 3525},
        {"01C3B2A100000001", 3525},
    };
    // A failed check shows exactly one prompt, with an OK button, no icon and the message loaded
    // by its number. A valid identifier shows none.
    for (const Case &c : cases) {
        ScriptedPrompter prompter;
        EXPECT_EQ(CheckKeyIdentifier(c.text, true, &prompter), c.message == 0) << c.text.toStdString();
        if (c.message == 0) {
            EXPECT_TRUE(prompter.prompts.empty());
        } else {
            ASSERT_EQ(prompter.prompts.size(), 1u) << c.text.toStdString();
            EXPECT_EQ(prompter.prompts[0].text, LoadText(c.message));
            EXPECT_EQ(prompter.prompts[0].buttons, Prompter::Buttons::Ok);
            EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::None);
        }
    }
}

TEST(CheckKeyIdentifier, EverySingleDigitChangeIsCaught)
{
    const QString hex = QStringLiteral("0123456789ABCDEF");
    // 16 positions times 15 other digits give 240 identifiers. Each is still 16 hex digits, so
    // each must fail on the CRC message 3525 and no other.
    for (int pos = 0; pos < 16; ++pos) {
        for (QChar digit : hex) {
            QString changed = kValid;
            if (changed[pos] == digit)
                continue;
            changed[pos] = digit;
            ScriptedPrompter prompter;
            EXPECT_FALSE(CheckKeyIdentifier(changed, true, &prompter)) << changed.toStdString();
            ASSERT_EQ(prompter.prompts.size(), 1u);
            EXPECT_EQ(prompter.prompts[0].text, LoadText(3525));
        }
    }
}

TEST(CheckKeyIdentifier, QuietWithoutMessageOrPrompter)
{
    ScriptedPrompter prompter;
    // With the message flag false the check fails quietly. A null prompter also keeps it quiet,
    // yet still lets a valid identifier pass.
    EXPECT_FALSE(CheckKeyIdentifier("123", false, &prompter));
    EXPECT_TRUE(prompter.prompts.empty());
    EXPECT_FALSE(CheckKeyIdentifier("123", true, nullptr));
    EXPECT_TRUE(CheckKeyIdentifier(kValid, true, nullptr));
}

TEST(HexToBytes, Conversions)
{
    bool ok = false;
    EXPECT_EQ(HexToBytes("41FF00", &ok), QByteArray("\x41\xFF\x00", 3));
    EXPECT_TRUE(ok);
    EXPECT_EQ(HexToBytes("41ff0a", &ok), QByteArray("\x41\xFF\x0A", 3));
    // An empty text counts as valid hex and gives no bytes.
    EXPECT_TRUE(HexToBytes("", &ok).isEmpty());
    EXPECT_TRUE(ok);
    // An odd number of digits gives no bytes.
    EXPECT_TRUE(HexToBytes("ABC", &ok).isEmpty());
    for (const char *bad : {"41G0", "4 00", "+1", "0x", "41-1"}) {
        // ok is set true first, so each bad text has to clear it.
        ok = true;
        EXPECT_TRUE(HexToBytes(bad, &ok).isEmpty()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
    EXPECT_TRUE(HexToBytes("zz").isEmpty()); // no flag wanted
}
