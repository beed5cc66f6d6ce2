// Reading the header of a transfer medium: decoding the 32 bytes, and the "@F"
// exchange with the programmer in both reply shapes.
#include "transfer_bench.h"

#include "sim/transfer_medium.h"
#include "texts/load_text.h"
#include "transfers/medium_header.h"

#include <gtest/gtest.h>

namespace {

// 64 hexadecimal digits of a header: name, type, key count, register index,
// validity byte, five clock bytes and the spare byte.
QString HeaderHex(const QByteArray &name20, char type, const char *keyCount, const char *index, const char *valid,
                  const char *clock = "1234FFFFFF")
{
    // Each of the 20 name bytes becomes two digits, giving 40. The type adds 2, the key count 4,
    // the index 4, the validity 2, the clock 10 and the spare byte 2, for a total of 64.
    return QString::fromLatin1(name20.toHex().toUpper()) + QString::fromLatin1(QByteArray(1, type).toHex()) + keyCount +
           index + valid + clock + "00";
}

sim::TransferMedium MediumWith(const QByteArray &name, char type, int keys, bool valid, int registerIndex = 0)
{
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.name = name;
    h.type = type;
    h.keyCount = keys;
    h.registerIndex = registerIndex;
    h.valid = valid;
    m.setHeader(h);
    return m;
}

} // namespace

TEST(DecodeMediumHeader, Fields)
{
    // The name is 12 characters plus 8 blanks, which fills the 20 bytes. The decoded name keeps
    // the trailing blanks.
    const QByteArray name = "Oak street 5        ";
    PmHeader h;
    // The counts are big-endian: "012C" is 300 and "04D2" is 1234.
    ASSERT_TRUE(DecodeMediumHeader(HeaderHex(name, '3', "012C", "04D2", "01"), h));
    EXPECT_EQ(h.LockName, QString::fromLatin1(name));
    EXPECT_EQ(h.MediumType, QChar('3'));
    EXPECT_EQ(h.KeyCount, 300);
    EXPECT_EQ(h.RegisterIndex, 1234);
    EXPECT_TRUE(h.DataValid);
    // The five clock bytes are returned raw, not interpreted.
    EXPECT_EQ(h.ClockBytes, QByteArray::fromHex("1234FFFFFF"));

    // Lower-case digits are hexadecimal too; a validity byte other than 1 is not valid.
    ASSERT_TRUE(DecodeMediumHeader(HeaderHex(name, '2', "0000", "0000", "02").toLower(), h));
    EXPECT_FALSE(h.DataValid);
    EXPECT_EQ(h.MediumType, QChar('2'));
}

TEST(DecodeMediumHeader, LockNameInTheCodePage)
{
    // "Žilina Štúrova" in Windows-1250, blank-filled to 20 bytes.
    const QByteArray name = QByteArray("\x8Eilina \x8At\xFArova").leftJustified(20, ' ');
    PmHeader h;
    ASSERT_TRUE(DecodeMediumHeader(HeaderHex(name, '3', "0001", "0000", "01"), h));
    // The name bytes are decoded through the Windows-1250 code page, not Latin-1.
    EXPECT_EQ(h.LockName, QStringLiteral(u"Žilina Štúrova      "));
}

TEST(DecodeMediumHeader, RefusedTextLeavesTheHeaderAlone)
{
    // Every row is checked against the one "good" text, so each row differs from it by exactly one
    // fault.
    const QByteArray name(20, 'A');
    const QString good = HeaderHex(name, '3', "0005", "0001", "01");
    struct Row {
        const char *why;
        QString text;
    };
    // The replaced positions are chosen with care. Position 10 lies inside the name digits,
    // position 40 is the first digit of the type, and position 0 takes a sign that a lenient
    // number parser might accept.
    const Row rows[] = {
        {"key count high byte 128", HeaderHex(name, '3', "8000", "0000", "01")},
        {"register index high byte 255", HeaderHex(name, '2', "0000", "FF00", "01")},
        {"not hexadecimal", QString(good).replace(10, 1, "G")},
        {"a blank among the digits", QString(good).replace(40, 1, " ")},
        {"a sign among the digits", QString(good).replace(0, 2, "+1")},
        {"one digit short", good.left(63)},
        {"one digit more", good + "0"},
        {"empty", QString()},
    };
    // A KeyCount preset to 7 must survive each refused text, which shows that the decoder writes
    // nothing unless the whole text is good.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        PmHeader h;
        h.KeyCount = 7;
        EXPECT_FALSE(DecodeMediumHeader(r.text, h));
        EXPECT_EQ(h.KeyCount, 7);
    }
}

TEST(MediumHeaderReply, FramedByTheShapeOfItsLines)
{
    const QString line1(32, 'A'), line2(32, 'b');
    // The header is two lines of 32 digits, each followed by CR LF, for 68 characters in all.
    const QString header = line1 + "\r\n" + line2 + "\r\n";
    // The two leading lines take 14 and 11 characters. With the header they make 93, and cutting
    // at 71 stops 12 digits into the second header line.
    const QString lead2 = "ZOR PPM v2.1\r\nPM 8192 B\r\n";
    const QString name = "Oak street 5        ";
    struct Row {
        const char *why;
        QString reply;
        bool framed;
    };
    // The type line plus the blank-padded name line also add up to 93. A lead of 21 characters on
    // one line adds up to 91. Text after the header, such as a trailing OK, does not spoil the
    // framing.
    const Row rows[] = {
        {"one leading character", "#\r\n" + header, true},
        {"two leading lines", lead2 + header, true},
        {"two leading lines, first 71 characters", (lead2 + header).left(71), false},
        {"the type, then the 20-character name", "3\r\n" + name + "\r\n" + header, true},
        {"the same at 71 characters", ("3\r\n" + name + "\r\n" + header).left(71), false},
        {"21 leading characters on one line", "3" + name + "\r\n" + header, true},
        {"an OK after the header", lead2 + header + "OK\r\n", true},
        {"the start of the next piece after it", "#\r\n" + header + "OK", true},
        {"three leading lines", "a\r\nb\r\nc\r\n" + header, false},
        {"header line end misplaced", "#\r\n" + line1.left(31) + "\r\nX" + line2 + "\r\n", false},
        {"second line end missing", "#\r\n" + line1 + "\r\n" + line2 + "XY", false},
        {"93 without any line end", QString(93, 'A'), false},
        {"a digit that is not hexadecimal", "#\r\n" + line1.left(31) + "G\r\n" + line2 + "\r\n", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ReadMediumHeaderTransfer::ReplyComplete(r.reply), r.framed);
        // The 64 digits are handed back only when the reply is framed. Otherwise the result is an
        // empty string, so the two functions always agree.
        EXPECT_EQ(ReadMediumHeaderTransfer::HeaderDigits(r.reply), r.framed ? line1 + line2 : QString());
    }
}

TEST(ReadMediumHeader, BothReplyShapesPacedAndAtOnce)
{
    // All four combinations of the long or short reply, arriving paced or at once, must decode to
    // the same header.
    for (bool longReply : {false, true}) {
        for (bool paced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "long " << longReply << " paced " << paced);
            TransferBench b;
            b.line().connect(sim::SimLine::Device::Programmer);
            b.line().setPaced(paced);
            b.line().programmer().setLongHeaderReply(longReply);
            b.line().setMedium(MediumWith("Oak street 5", '3', 301, true, 77), sim::SimLine::MediumPlace::OnProgrammer);
            PmHeader h;
            ASSERT_TRUE(ReadMediumHeader(b.host, h));
            // The medium was given a 12-character name, but the read-back name is blank-filled to
            // 20.
            EXPECT_EQ(h.LockName, "Oak street 5        ");
            EXPECT_EQ(h.MediumType, QChar('3'));
            EXPECT_EQ(h.KeyCount, 301);
            EXPECT_EQ(h.RegisterIndex, 77);
            EXPECT_TRUE(h.DataValid);
            EXPECT_EQ(b.commands(), QStringList{"@F"});
            ASSERT_EQ(b.host.runs.size(), 1u);
            EXPECT_EQ(b.host.runs[0].kind, TransferKind::NacitajFATzPM);
            EXPECT_EQ(b.host.runs[0].logs.last(), LoadText(2301));
            EXPECT_TRUE(b.prompter.prompts.empty());
            // Capture of the line must be switched off again once the exchange has finished.
            EXPECT_FALSE(b.link.CaptureOn);
        }
    }
}

TEST(ReadMediumHeader, NoMediumAsksAgainAfterFiveSeconds)
{
    TransferBench b;
    b.line().connect(sim::SimLine::Device::Programmer);
    b.line().setMedium(MediumWith("Oak", '2', 0, false), sim::SimLine::MediumPlace::InHand);
    const double start = b.clock.monotonicSeconds();
    // "Yes": the operator applies the medium and the second attempt reads it.
    b.prompter.answer(Prompter::Answer::Yes);
    // On each turn the medium is applied once the question is up and the medium is still in hand.
    // That way only the retry after "Yes" can find it.
    b.onTurn = [&b] {
        if (!b.prompter.prompts.empty() && b.line().mediumPlace() == sim::SimLine::MediumPlace::InHand)
            b.line().applyMedium();
    };
    PmHeader h;
    ASSERT_TRUE(ReadMediumHeader(b.host, h));
    EXPECT_EQ(h.MediumType, QChar('2'));
    EXPECT_FALSE(h.DataValid);
    ASSERT_EQ(b.prompter.prompts.size(), 1u);
    EXPECT_EQ(b.prompter.prompts[0].text, LoadText(2302));
    EXPECT_EQ(b.prompter.prompts[0].buttons, Prompter::Buttons::YesNoCancel);
    // The five-second wait is measured on the bench's fake clock, so a tolerance of 0.05 s is
    // enough.
    EXPECT_NEAR(b.elapsedSeconds(start), 5.0, 0.05);
    EXPECT_EQ(b.commands(), (QStringList{"@F", "@F"}));

    // "No" ends it with the header untouched.
    TransferBench c;
    c.line().connect(sim::SimLine::Device::Programmer);
    c.prompter.answer(Prompter::Answer::No);
    PmHeader untouched;
    untouched.KeyCount = 9;
    EXPECT_FALSE(ReadMediumHeader(c.host, untouched));
    EXPECT_EQ(untouched.KeyCount, 9);
    EXPECT_FALSE(c.link.CaptureOn);
}

TEST(ReadMediumHeader, FaultsEndInTheRetryQuestion)
{
    // Each fault spoils the first reply; the retry reads the header cleanly.
    struct Row {
        const char *fault;
        std::function<void(sim::SimLine &)> arm;
    };
    // Two "Yes" answers are queued, because the late reply spoils two attempts before the third
    // one succeeds.
    const Row rows[] = {
        {"drop", [](sim::SimLine &l) { l.dropNextReply(); }},
        {"cut", [](sim::SimLine &l) { l.cutNextReply(40); }},
        // A reply after the deadline lands in the next attempt's capture and
        // spoils it too; the third attempt is clean.
        {"late", [](sim::SimLine &l) { l.delayNextReply(6000); }},
        {"garbled header line",
         [](sim::SimLine &l) {
             l.programmer().setLongHeaderReply(false);
             l.garbleNextLine(); // hits the one-character lead only
         }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.fault);
        TransferBench b;
        b.line().connect(sim::SimLine::Device::Programmer);
        b.line().setMedium(MediumWith("Oak", '3', 2, true), sim::SimLine::MediumPlace::OnProgrammer);
        r.arm(b.line());
        b.prompter.answer(Prompter::Answer::Yes);
        b.prompter.answer(Prompter::Answer::Yes);
        PmHeader h;
        EXPECT_TRUE(ReadMediumHeader(b.host, h));
        EXPECT_EQ(h.KeyCount, 2);
        EXPECT_FALSE(b.link.CaptureOn);
    }

    // A header that cannot be decoded is asked about, never stored.
    TransferBench b;
    b.line().connect(sim::SimLine::Device::Programmer);
    sim::TransferMedium bad = MediumWith("Oak", '3', 2, true);
    // In the layout HeaderHex follows, byte 21 is the high byte of the key count. A high byte of
    // 128 is among the texts the decoder refuses.
    bad.memory[21] = char(0x80);
    b.line().setMedium(bad, sim::SimLine::MediumPlace::OnProgrammer);
    b.prompter.answer(Prompter::Answer::No);
    PmHeader h;
    EXPECT_FALSE(ReadMediumHeader(b.host, h));
    EXPECT_EQ(b.prompter.messageTexts(), QStringList{LoadText(2302)});
    // The header stays equal to a default-built one. A refused decode writes nothing, even after
    // the retry question.
    EXPECT_EQ(h, PmHeader{});
}

TEST(ReadMediumHeader, CancelEndsAtOnce)
{
    TransferBench b;
    b.line().connect(sim::SimLine::Device::Programmer);
    // The read is cancelled on its 100th wait turn. The turn count shows that it stopped right
    // there, with no question asked.
    b.host.cancelWhen = [&b](const RecordedRun &) { return b.turns == 100; };
    PmHeader h;
    EXPECT_FALSE(ReadMediumHeader(b.host, h));
    EXPECT_EQ(b.turns, 100);
    EXPECT_TRUE(b.prompter.prompts.empty());
}
