#include "core/serial_port.h"
#include "serial/receive_dispatcher.h"
#include "serial/transfer.h"
#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/transfer_recorder.h"
#include "texts/load_text.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A device that answers "OK" to each command line, except the ones it is told
// to leave unanswered.
class OkDevice : public SerialPort {
public:
    int unanswered = 0; // this many of the next commands get no answer
    QStringList commands;
    bool Opened() const override { return true; }
    QByteArray CommInput() override { return std::exchange(out_, {}); }
    void CommOutput(const QByteArray &bytes) override
    {
        in_ += bytes;
        for (qsizetype end = in_.indexOf("\r\n"); end >= 0; end = in_.indexOf("\r\n")) {
            commands << QString::fromLatin1(in_.left(end));
            in_.remove(0, end + 2);
            if (unanswered > 0)
                --unanswered;
            else
                out_ += "OK\r\n";
        }
    }
    QString portname() const override { return QStringLiteral("ok-device"); }

private:
    QByteArray in_, out_;
};

// A transfer made for these tests: "@V" then "@Z=1", one second each, with
// capture mode on during the second.
class TwoStep : public Transfer {
public:
    using Transfer::Transfer;
    int attempts = 0;
    int stepsDone = 0;
    bool giveUp = false;
    bool throwInside = false;
    Outcome attempt() override
    {
        ++attempts;
        if (giveUp)
            return Outcome::GiveUp;
        ui().setBackground(TransferColour::Green);
        ui().setLog("V");
        SendCommand("V");
        if (!WaitForReply(1.0f))
            return Outcome::Failed;
        ++stepsDone;
        link().ReplyOk = false;
        link().CaptureOn = true;
        link().CaptureBuffer.clear();
        if (throwInside)
            throw std::runtime_error("fault");
        SendCommand("Z=1");
        if (!WaitUntil(1.0f, [this] { return link().CaptureBuffer.contains("OK\r\n"); }))
            return Outcome::Failed;
        ++stepsDone;
        return Outcome::Success;
    }
    QString retryQuestion() const override { return QStringLiteral("Again?"); }
};

struct Fixture {
    FakeClock clock;
    OkDevice device;
    ReceiveDispatcher link{clock};
    ScriptedPrompter prompter;
    RecordedRun shown;
    bool cancel = false;
    TransferRecorder ui{shown, [this](const RecordedRun &) { return cancel; }};
    int turns = 0;
    std::function<void()> onTurn;
    TwoStep transfer{link, prompter, [this] {
                         ++turns;
                         clock.advanceMs(1);
                         link.DispatchReceived();
                         if (onTurn)
                             onTurn();
                     }};
    Fixture() { link.setPort(&device); }
};

} // namespace

TEST(TransferFrame, SuccessAtFirstAttempt)
{
    Fixture f;
    EXPECT_TRUE(runTransfer(f.transfer, f.ui));
    EXPECT_EQ(f.device.commands, (QStringList{"@V", "@Z=1"}));
    EXPECT_TRUE(f.prompter.prompts.empty());
    EXPECT_FALSE(f.link.CaptureOn); // switched off on the way out
    EXPECT_EQ(f.shown.backgrounds, QList<quint32>{TransferColour::Green});
}

TEST(TransferFrame, RetryQuestionAnswers)
{
    struct Row {
        const char *name;
        QList<Prompter::Answer> answers;
        int unanswered;
        bool result;
        int attempts;
    };
    using A = Prompter::Answer;
    const Row rows[] = {
        {"yes, then success", {A::Yes}, 1, true, 2},
        {"no", {A::No}, 1, false, 1},
        {"cancel", {A::Cancel}, 1, false, 1},
        {"yes twice, then no", {A::Yes, A::Yes, A::No}, 10, false, 3},
        {"capture step fails, yes, success", {A::Yes}, 0, true, 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Fixture f;
        f.device.unanswered = r.unanswered;
        if (r.unanswered == 0) {
            // The first "@Z=1" gets no answer.
            f.onTurn = [&f] {
                if (f.device.commands.size() == 1)
                    f.device.unanswered = 1;
            };
        }
        for (A a : r.answers)
            f.prompter.answer(a);
        EXPECT_EQ(runTransfer(f.transfer, f.ui), r.result);
        EXPECT_EQ(f.transfer.attempts, r.attempts);
        ASSERT_EQ(int(f.prompter.prompts.size()), r.result ? r.attempts - 1 : r.attempts);
        for (const auto &p : f.prompter.prompts) {
            // A missing "OK" is named under the question; a capture step says nothing more.
            EXPECT_EQ(p.text, r.unanswered ? "Again?\r\n" + LoadText(4001).arg("V") : QString("Again?"));
            EXPECT_EQ(p.buttons, Prompter::Buttons::YesNoCancel);
            EXPECT_EQ(p.icon, Prompter::Icon::None);
        }
        EXPECT_FALSE(f.link.CaptureOn);
    }
}

TEST(TransferFrame, TimeoutIsTheWaitsLength)
{
    Fixture f;
    f.device.unanswered = 1;
    f.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(runTransfer(f.transfer, f.ui));
    // One second of one-millisecond turns: a line that has been quiet needs no draining.
    EXPECT_NEAR(f.turns, 1000, 10);
}

TEST(TransferFrame, CancelAbandonsAtOnceWithoutAQuestion)
{
    // Cancelled while waiting for a reply that never comes, and cancelled in
    // the same turn as the reply arrives: neither sends anything further.
    for (int unanswered : {1, 0}) {
        SCOPED_TRACE(unanswered);
        Fixture f;
        f.device.unanswered = unanswered;
        int turnsAfterSend = 0;
        f.onTurn = [&] {
            if (!f.device.commands.isEmpty() && ++turnsAfterSend == 1)
                f.cancel = true;
        };
        f.prompter.answer(Prompter::Answer::Yes);
        EXPECT_FALSE(runTransfer(f.transfer, f.ui));
        EXPECT_EQ(turnsAfterSend, 1);
        EXPECT_EQ(f.device.commands, QStringList{"@V"});
        EXPECT_EQ(f.transfer.stepsDone, 0);
        EXPECT_TRUE(f.prompter.prompts.empty());
    }
}

TEST(TransferFrame, CancelDuringCaptureLeavesItForTheUnload)
{
    Fixture f;
    f.onTurn = [&f] {
        if (f.link.CaptureOn)
            f.cancel = true;
    };
    EXPECT_FALSE(runTransfer(f.transfer, f.ui));
    EXPECT_EQ(f.transfer.stepsDone, 1);
    // The activation returned without another step; the dialog's unload
    // switches capture off.
    EXPECT_TRUE(f.link.CaptureOn);
}

TEST(TransferFrame, GiveUpAndFaultsEndWithoutAQuestion)
{
    Fixture f;
    f.transfer.giveUp = true;
    EXPECT_FALSE(runTransfer(f.transfer, f.ui));
    EXPECT_TRUE(f.prompter.prompts.empty());
    EXPECT_TRUE(f.device.commands.isEmpty());

    Fixture g;
    g.transfer.throwInside = true;
    EXPECT_FALSE(runTransfer(g.transfer, g.ui));
    EXPECT_TRUE(g.prompter.prompts.empty());
    EXPECT_FALSE(g.link.CaptureOn);
}

TEST(TransferFrame, EveryAttemptStartsWithReplyOkCleared)
{
    Fixture f;
    f.link.ReplyOk = true; // left over from before: must not count as the answer to "@V"
    f.device.unanswered = 1;
    f.prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(runTransfer(f.transfer, f.ui));
    EXPECT_EQ(f.transfer.stepsDone, 0);
}
