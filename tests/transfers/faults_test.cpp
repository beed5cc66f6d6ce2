// Every fault the simulator can inject, at every step of every key exchange:
// each ends in the exchange's own question or message, "Yes" repeats cleanly,
// no wait outlives its deadline and nothing but real keys reaches the file.
#include "transfer_bench.h"

#include "../keys/key_test_ids.h"
#include "texts/load_text.h"
#include "transfers/download_keys.h"
#include "transfers/medium_header.h"
#include "transfers/prepare_medium.h"
#include "transfers/send_keys.h"

#include <gtest/gtest.h>

namespace {

// One key exchange to fault. It records how many commands a clean run sends, the texts its
// questions may start with, how to set it up and run it, and what must hold after a clean success.
struct Exchange {
    const char *name;
    int steps;            // commands of a clean run
    QList<int> questions; // texts the operator may be asked
    std::function<void(TransferBench &)> setUp;
    std::function<bool(TransferBench &)> run;
    // After a success: what the device or the lock file must hold.
    std::function<void(TransferBench &)> holds;
};

// Three identifiers unlike LockKeys, so a download and a send can be told apart by where the keys
// end up.
QList<QByteArray> UnitKeys()
{
    return {TestKeyId(0x31).toLatin1(), TestKeyId(0x32).toLatin1(), TestKeyId(0x33).toLatin1()};
}

QList<QByteArray> LockKeys()
{
    return {TestKeyId(1).toLatin1(), TestKeyId(2).toLatin1(), TestKeyId(3).toLatin1()};
}

// Upper-cases each identifier, so the send checks compare keys regardless of letter case.
QList<QByteArray> Upper(QList<QByteArray> ids)
{
    for (QByteArray &id : ids)
        id = id.toUpper();
    return ids;
}

// Reloads the file and compares its keys from index 1 with UnitKeys, in order.
void LockHoldsTheUnitKeys(TransferBench &b)
{
    b.lock.load();
    QList<QByteArray> stored;
    for (qsizetype i = 1; i < b.lock.keys.size(); ++i)
        stored << b.lock.keys[i].Identifier.toLatin1();
    EXPECT_EQ(stored, UnitKeys());
}

// The unit holds UnitKeys and is named "Oak street 5". The medium gets a type '3' header, is
// carried to the unit and is then applied to the programmer, so both the header read and the
// medium download have something to read.
void FilledMedium(TransferBench &b)
{
    b.line().lock().setName("Oak street 5");
    b.line().lock().setKeys(UnitKeys());
    b.line().connect(sim::SimLine::Device::Programmer);
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.type = '3';
    m.setHeader(h);
    b.line().setMedium(m, sim::SimLine::MediumPlace::InHand);
    b.line().carryMedium();
    b.line().applyMedium();
}

// steps must equal the commands of a clean run, because the test arms a fault before each of them.
// A smaller number would leave the later commands unfaulted.
const Exchange kExchanges[] = {
    {"send to the unit",
     6,
     {2708, 1168, 1170},
     [](TransferBench &b) {
         b.makeLock("Oak street 5", {TestKey(1, "A"), TestKey(2, "B"), TestKey(3, "C")});
     },
     [](TransferBench &b) { return SendKeys(b.session, false); },
     [](TransferBench &b) { EXPECT_EQ(Upper(b.line().lock().keys()), Upper(LockKeys())); }},
    {"send to the medium",
     8,
     {2708, 1167, 1170},
     [](TransferBench &b) {
         b.makeLock("Oak street 5", {TestKey(1, "A"), TestKey(2, "B"), TestKey(3, "C")});
         b.line().connect(sim::SimLine::Device::Programmer);
         b.line().applyMedium();
     },
     [](TransferBench &b) { return SendKeys(b.session, true); },
     [](TransferBench &b) {
         ASSERT_TRUE(b.line().medium());
         EXPECT_EQ(Upper(b.line().medium()->keys()), Upper(LockKeys()));
     }},
    {"prepare the medium",
     4,
     {2805},
     [](TransferBench &b) {
         b.makeLock("Oak street 5");
         b.line().connect(sim::SimLine::Device::Programmer);
         b.line().applyMedium();
     },
     [](TransferBench &b) { return PrepareMedium(b.host, b.lock.NazovSuboruZamkov, 3); },
     [](TransferBench &b) {
         ASSERT_TRUE(b.line().medium());
         EXPECT_EQ(b.line().medium()->header().type, '3');
         EXPECT_EQ(b.line().medium()->header().name.trimmed(), "Oak street 5");
     }},
    {"read the header",
     1,
     {2302},
     [](TransferBench &b) { FilledMedium(b); },
     [](TransferBench &b) { return ReadMediumHeader(b.host, b.session.pmHeader); },
     [](TransferBench &b) {
         EXPECT_EQ(b.session.pmHeader.MediumType, QChar('3'));
         EXPECT_EQ(b.session.pmHeader.KeyCount, 3);
     }},
    // A spoilt name line brings the question about another lock's unit.
    {"download from the unit",
     2,
     {2402, 2405, 2406, 1157},
     [](TransferBench &b) {
         b.makeLock("Oak street 5");
         b.line().lock().setName("Oak street 5");
         b.line().lock().setKeys(UnitKeys());
     },
     [](TransferBench &b) { return DownloadKeys(b.session, false); },
     LockHoldsTheUnitKeys},
    {"download from the medium",
     4,
     {2302, 2605},
     [](TransferBench &b) {
         b.makeLock("Oak street 5");
         FilledMedium(b);
     },
     [](TransferBench &b) { return DownloadKeys(b.session, true); },
     LockHoldsTheUnitKeys},
};

struct Fault {
    const char *name;
    std::function<void(sim::SimLine &)> arm;
};

// Each arm affects only the next reply or line, except "stop". That fault silences the line until
// the turn hook below unsilences it, once a prompt has been shown.
const Fault kFaults[] = {
    {"drop", [](sim::SimLine &l) { l.dropNextReply(); }},
    {"garble", [](sim::SimLine &l) { l.garbleNextLine(); }},
    {"cut", [](sim::SimLine &l) { l.cutNextReply(); }},
    // Past every short wait; a later reply queues behind it, as on a wire.
    {"late", [](sim::SimLine &l) { l.delayNextReply(2500); }},
    {"short", [](sim::SimLine &l) { l.shortenNextReplyLine(); }},
    {"stop", [](sim::SimLine &l) { l.setSilent(true); }},
};

} // namespace

// Runs every exchange once per fault per command position, arming the fault just before that
// command goes out.
TEST(Faults, EveryFaultAtEveryStep)
{
    for (const Exchange &e : kExchanges) {
        for (const Fault &f : kFaults) {
            for (int step = 0; step < e.steps; ++step) {
                SCOPED_TRACE(testing::Message() << e.name << ", " << f.name << " at command " << step + 1);
                TransferBench b;
                b.line().setPaced(true);
                b.operatorTakes(500);
                e.setUp(b);
                b.line().clearCommandLog();
                bool armed = false;
                auto armWhenDue = [&] {
                    // Step 0 is armed by the call below, before the run starts. Later steps are
                    // armed when the log reaches that many commands.
                    if (!armed && b.commands().size() == step) {
                        f.arm(b.line());
                        armed = true;
                    }
                };
                armWhenDue();
                b.onTurn = [&] {
                    armWhenDue();
                    // The operator mends a silent line when asked.
                    if (!b.prompter.prompts.empty())
                        b.line().setSilent(false);
                };
                // Four Yes answers are queued, while at most three YesNoCancel questions are
                // allowed below.
                for (int i = 0; i < 4; ++i)
                    b.prompter.answer(Prompter::Answer::Yes);
                const double start = b.clock.monotonicSeconds();
                const bool result = e.run(b);

                // Keeping what came of a short reply is a result of its own.
                bool keptPart = false;
                // A prompt with text 2405 or 2406 means a partial result was kept, and that counts
                // even if run returns false.
                for (const auto &p : b.prompter.prompts)
                    keptPart = keptPart || p.text == LoadText(2406) || p.text == LoadText(2405);
                EXPECT_TRUE(result || keptPart) << b.prompter.messageTexts().join(" | ").toStdString() << " / "
                                                << b.commands().join(" ").left(300).toStdString();
                int questions = 0;
                for (const auto &p : b.prompter.prompts)
                    questions += p.buttons == Prompter::Buttons::YesNoCancel;
                EXPECT_LE(questions, 3) << b.prompter.messageTexts().join(" | ").toStdString();
                // Every prompt's text must start with one of this exchange's own questions.
                for (const auto &p : b.prompter.prompts) {
                    bool known = false;
                    for (int q : e.questions)
                        known = known || p.text.startsWith(LoadText(q));
                    EXPECT_TRUE(known) << p.text.toStdString();
                }
                // The device or file is checked only after a full success, since a kept part holds
                // fewer keys.
                if (result && !keptPart)
                    e.holds(b);
                EXPECT_FALSE(b.link.CaptureOn);
                // No run, with all its waits and retries, may take 60 seconds on the bench clock.
                EXPECT_LT(b.elapsedSeconds(start), 60.0);
                // A download stores only the unit's own keys.
                if (QString(e.name).startsWith("download")) {
                    // Reloads the file, so that even a failed download is checked for stray
                    // identifiers.
                    b.lock.load();
                    for (qsizetype i = 1; i < b.lock.keys.size(); ++i)
                        EXPECT_TRUE(UnitKeys().contains(b.lock.keys[i].Identifier.toLatin1()))
                            << b.lock.keys[i].Identifier.toStdString();
                }
            }
        }
    }
}
