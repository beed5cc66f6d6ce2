// Each guard of the transfer frame against an answer that belongs to another
// command, on the in-process fake port and the fake clock: no test here
// depends on how fast the machine is.
#include "serial/receive_dispatcher.h"
#include "serial/transfer.h"
#include "support/fake_clock.h"
#include "support/fake_port.h"
#include "support/qstring_print.h"
#include "support/scripted_prompter.h"
#include "support/transfer_recorder.h"
#include "texts/load_text.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const QByteArray kName = "Oak street 5        \r\n"; // a unit's 20-character name

// A device behind the fake port that answers each command from a script and
// works on one command after another: an answer goes out `turns` turns after
// its command came or after the answer before it went, whichever is later.
// A step without a command follows the answer before it unasked.
struct ScriptedDevice {
    struct Step {
        QByteArray command;
        QByteArray answer;
        int turns = 0;
    };
    FakePort port;
    QList<Step> script;
    QStringList commands;

    void tick()
    {
        ++turn_;
        for (qsizetype end = port.written.indexOf("\r\n"); end >= 0; end = port.written.indexOf("\r\n")) {
            const QByteArray command = port.written.left(end);
            port.written.remove(0, end + 2);
            commands << QString::fromLatin1(command);
            if (script.isEmpty() || script.first().command != command)
                continue;
            schedule(script.takeFirst());
            while (!script.isEmpty() && script.first().command.isEmpty())
                schedule(script.takeFirst());
        }
        while (!due_.isEmpty() && due_.first().first <= turn_)
            port.incoming += due_.takeFirst().second;
    }

private:
    void schedule(const Step &step)
    {
        busyUntil_ = qMax(turn_, busyUntil_) + step.turns;
        due_.append({busyUntil_, step.answer});
    }
    int turn_ = 0;
    int busyUntil_ = 0;
    QList<QPair<int, QByteArray>> due_;
};

// Asks which device is on the line (unless told not to), then "@V" and
// "@Z=1", and succeeds when the line has settled.
class CheckedSend : public Transfer {
public:
    using Transfer::Transfer;
    bool viaMedium = false;
    bool checkDevice = true;
    Outcome attempt() override
    {
        Outcome stop = Outcome::Failed;
        if (checkDevice && !DeviceIs(viaMedium ? Device::Programmer : Device::Unit, &stop))
            return stop;
        for (const char *command : {"V", "Z=1"}) {
            ui().setLog(QString::fromLatin1(command));
            SendCommand(QString::fromLatin1(command));
            if (!WaitForReply(1.0f))
                return Outcome::Failed;
        }
        if (viaMedium && !WaitForMediumWrite(false))
            return Outcome::Failed;
        return LineSettled() ? Outcome::Success : Outcome::Failed;
    }
    QString retryQuestion() const override { return QStringLiteral("Again?"); }
};

struct Bench {
    FakeClock clock;
    ScriptedDevice device;
    ReceiveDispatcher link{clock};
    ScriptedPrompter prompter;
    RecordedRun shown;
    TransferRecorder ui{shown};
    CheckedSend transfer{link, prompter, [this] {
                             clock.advanceMs(1);
                             device.tick();
                             link.DispatchReceived();
                         }};
    Bench() { link.setPort(&device.port); }
    // The prompts shown, as "question | detail" texts.
    QStringList asked() const
    {
        QStringList out;
        for (const auto &p : prompter.prompts)
            out << p.text;
        return out;
    }
};

using Step = ScriptedDevice::Step;

} // namespace

// Every row is a device whose answers, counted by position, would make the
// send look complete; the unit does not hold "@Z=1" in any of them.
TEST(TransferGuards, AnAnswerThatBelongsToAnotherCommandFailsTheAttempt)
{
    struct Row {
        const char *name;
        QList<Step> script;
        QString detail; // under the retry question
        int sent = 3;   // commands that went out
    };
    const Row rows[] = {
        // An "OK" left over from an earlier attempt comes before the answer
        // to the device check: counted, it would stand for "@V"'s, and the
        // refusal of "@Z=1" would come only after the line had settled.
        {"left over from an earlier attempt",
         {{"@S", "OK\r\n" + kName + "OK\r\n", 0}, {"@V", "OK\r\n", 100}, {"@Z=1", "ERR\r\n", 100}},
         LoadText(4002).arg("ERR", "Z=1")},
        // Two answers to one command: the second would stand for "@Z=1"'s.
        {"one answer too many",
         {{"@S", kName + "OK\r\n", 0}, {"@V", "OK\r\nOK\r\n", 0}, {"@Z=1", "ERR\r\n", 100}},
         LoadText(4003).arg("V"),
         2},
        // An extra answer while the line settles after the last one.
        {"an extra answer during the settle time",
         {{"@S", kName + "OK\r\n", 0}, {"@V", "OK\r\n", 0}, {"@Z=1", "OK\r\n", 0}, {"", "OK\r\n", 30}},
         LoadText(4003).arg("Z=1")},
        // Only the programmer refuses "@S"; a refusal left over before the
        // unit's name does not make the unit a programmer.
        {"a late refusal before the unit's name",
         {{"@S", "ERR\r\n", 0}, {"", kName + "OK\r\n", 200}, {"@V", "OK\r\n", 100}, {"@Z=1", "ERR\r\n", 100}},
         LoadText(4002).arg("ERR", "Z=1")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Bench b;
        b.device.script = r.script;
        b.prompter.answer(Prompter::Answer::No);
        EXPECT_FALSE(runTransfer(b.transfer, b.ui));
        EXPECT_EQ(b.asked(), QStringList{"Again?\r\n" + r.detail});
        EXPECT_EQ(b.device.commands, (QStringList{"@S", "@V", "@Z=1"}.mid(0, r.sent)));
    }
}

TEST(TransferGuards, TheDeviceCheckStopsBeforeAnythingIsWrittenToTheWrongDevice)
{
    struct Row {
        const char *name;
        bool viaMedium;
        QByteArray answer;
        QString message;
    };
    const Row rows[] = {
        {"programmer on the line for a unit", false, "ERR\r\n", LoadText(4012)},
        {"unit on the line for the programmer", true, kName + "OK\r\n", LoadText(4013).arg("Oak street 5")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Bench b;
        b.transfer.viaMedium = r.viaMedium;
        b.device.script = {{"@S", r.answer, 0}};
        EXPECT_FALSE(runTransfer(b.transfer, b.ui));
        EXPECT_EQ(b.asked(), QStringList{r.message});
        EXPECT_EQ(b.device.commands, QStringList{"@S"});
    }

    // Nobody answers: the retry question says so, and nothing else went out.
    Bench b;
    b.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(runTransfer(b.transfer, b.ui));
    EXPECT_EQ(b.asked(), QStringList{"Again?\r\n" + LoadText(4011)});
    EXPECT_EQ(b.device.commands, QStringList{"@S"});
}

TEST(TransferGuards, TheRetryCountsOnlyAnswersAfterItsOwnCheck)
{
    // A unit that takes 1.5 s over "@V": the first attempt gives up after a
    // second, the operator answers the question at once, and the late "OK"
    // arrives during the second attempt's device check.
    Bench b;
    b.device.script = {{"@S", kName + "OK\r\n", 0},
                       {"@V", "OK\r\n", 1500},
                       {"@S", kName + "OK\r\n", 0},
                       {"@V", "OK\r\n", 0},
                       {"@Z=1", "ERR\r\n", 100}};
    b.prompter.answer(Prompter::Answer::Yes);
    b.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(runTransfer(b.transfer, b.ui));
    EXPECT_EQ(b.asked(),
              (QStringList{"Again?\r\n" + LoadText(4001).arg("V"), "Again?\r\n" + LoadText(4002).arg("ERR", "Z=1")}));
}

TEST(TransferGuards, WhatAnEarlierAttemptLeftOnItsWayIsDrainedBeforeTheNext)
{
    // A spoilt answer to "@V" whose rest still trickles in when the operator
    // asks for another try at once. Without a device check to drop it, only
    // the drain at the start of the attempt keeps those "OK"s from standing
    // for the answers of the new attempt's commands.
    Bench b;
    b.transfer.checkDevice = false;
    b.device.script = {{"@V", "ERR\r\n", 0}, {"", "OK\r\n", 20},  {"", "OK\r\n", 20},
                       {"", "OK\r\n", 20},   {"@V", "OK\r\n", 0}, {"@Z=1", "OK\r\n", 0}};
    b.prompter.answer(Prompter::Answer::Yes);
    EXPECT_TRUE(runTransfer(b.transfer, b.ui));
    EXPECT_EQ(b.asked(), QStringList{"Again?\r\n" + LoadText(4002).arg("ERR", "V")});
    EXPECT_EQ(b.device.commands, (QStringList{"@V", "@V", "@Z=1"}));
}

TEST(TransferGuards, OnlyTheWritesOwnOkEndsTheMediumWrite)
{
    // An "OK" that comes before any "*" is not the end of a write.
    Bench b;
    b.transfer.viaMedium = true;
    b.device.script = {{"@S", "ERR\r\n", 0}, {"@V", "OK\r\n", 0}, {"@Z=1", "OK\r\n", 0},
                       {"@A", "OK\r\n", 0},  {"", "*", 500},      {"", "OK\r\n", 40}};
    b.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(runTransfer(b.transfer, b.ui));
    ASSERT_EQ(b.asked().size(), 1);
    EXPECT_TRUE(b.asked().first().startsWith("Again?\r\n" + LoadText(4002).section('%', 0, 0)));

    struct Row {
        QString captured;
        std::optional<bool> done;
    };
    const Row rows[] = {
        {"", std::nullopt}, {"**", std::nullopt}, {"*O", std::nullopt}, {"*OK\r\n", true},        {"***OK\r\n", true},
        {"OK\r\n", false},  {"*ERR\r\n", false},  {"ERR\r\n", false},   {"*OK\r\nOK\r\n", false}, {"*K=", false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Transfer::MediumWriteDone(r.captured), r.done) << r.captured.toStdString();
}

TEST(TransferGuards, FindIdentity)
{
    using D = Transfer::Device;
    struct Row {
        QString captured;
        D expected;
        D device;
        bool complete;
        QString rest; // what comes after the answer
    };
    const QString name = QString::fromLatin1(kName);
    const Row rows[] = {
        {"", D::Unit, D::None, false, ""},
        {name, D::Unit, D::Unit, false, ""},
        {name + "OK\r\n", D::Unit, D::Unit, true, ""},
        {"OK\r\nERR\r\n0123456789ABCDEF\r\n" + name + "OK\r\nOK\r\n", D::Unit, D::Unit, true, "OK\r\n"},
        {"ERR\r\n", D::Unit, D::Programmer, false, ""},
        {"ERR\r\n", D::Programmer, D::Programmer, true, ""},
        {"OK\r\nERR\r\nOK\r\n", D::Programmer, D::Programmer, true, "OK\r\n"},
        {"ERR", D::Programmer, D::None, false, ""},
        // Two answers at once: the earlier one is a late answer to an earlier check.
        {name + "OK\r\n" + name + "OK\r\nOK\r\n", D::Unit, D::Unit, true, "OK\r\n"},
        {"ERR\r\nERR\r\n", D::Programmer, D::Programmer, true, ""},
        // A late header reply whose leading lines carry the name.
        {"3\r\n" + name + QString(32, '0') + "\r\n" + QString(32, '0') + "\r\nERR\r\n", D::Programmer, D::Programmer,
         true, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.captured.toStdString());
        const Transfer::Identity found = Transfer::FindIdentity(r.captured, r.expected);
        EXPECT_EQ(found.device, r.device);
        EXPECT_EQ(found.complete, r.complete);
        if (r.complete) {
            EXPECT_EQ(r.captured.mid(found.end), r.rest);
        }
    }
}
