/*
 * Tests TransferDialog running Probe, a Transfer that sends "@V" and waits for "OK". Each turn of
 * the wait moves the fake clock, runs pending events, reads the link and calls the test's hook, so
 * a test can deliver a reply, cancel or close at a chosen turn. The tests cover the looks of the
 * six dialog kinds, a single run on the first activation, Cancel and Esc ending the wait at once,
 * the retry question and the close box. The last test feeds a real pseudo-terminal through
 * LinkPoller under a modal box.
 */
#include "serial/claComm6_9.h"
#include "serial/gui_transfer_dialog.h"
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"
#include "support/fake_clock.h"
#include "support/fake_port.h"
#include "support/pty_pair.h"
#include "support/scripted_prompter.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Sends "@V" and waits a second for "OK"; `onTurn` runs in every turn of the wait.
class Probe : public Transfer {
public:
    Probe(ReceiveDispatcher &link, Prompter &prompter, FakeClock &clock, std::function<void(int)> onTurn)
        : Transfer(link, prompter,
                   [this, &link, &clock] {
                       ++turns;
                       // The fake clock moves only here, so the one-second wait runs out only as
                       // turns pass.
                       clock.advanceMs(1);
                       // Runs pending events, so the dialog can act on them in the middle of a
                       // wait.
                       QCoreApplication::processEvents();
                       link.DispatchReceived();
                       if (onTurn_)
                           onTurn_(turns);
                   }),
          onTurn_(std::move(onTurn))
    {
    }
    int attempts = 0;
    int turns = 0;
    // Set only after the wait succeeds, so a cancelled wait leaves it false.
    bool after = false;
    // Counts attempts, writes "waiting" to the log label, then fails unless OK arrives within a
    // second.
    Outcome attempt() override
    {
        ++attempts;
        ui().setLog("waiting");
        SendCommand("V");
        if (!WaitForReply(1.0f))
            return Outcome::Failed;
        after = true;
        return Outcome::Success;
    }
    QString retryQuestion() const override { return QStringLiteral("Again?"); }

private:
    std::function<void(int)> onTurn_;
};

struct Rig {
    FakeClock clock;
    FakePort port;
    ReceiveDispatcher link{clock};
    ScriptedPrompter prompter;
    Rig() { link.setPort(&port); }
};

} // namespace

TEST(TransferDialog, LooksOfTheSixDialogs)
{
    // What the operator sees of each dialog, written down as it should look.
    struct Row {
        TransferKind kind;
        const char *name;
        QRgb background;
        const char *heading;
        QString cancel;
        const char *extraLabel;
    };
    const Row rows[] = {
        {TransferKind::PosliKluceNaZamok, "frmPosliKluceNaZamok", 0x00FF00, "Sending the keys to the medium", "Cancel",
         nullptr},
        {TransferKind::NacitajKluceZoZamku, "frmNacitajKluceZoZamku", 0xFFFF00, "Downloading keys from the lock",
         "Cancel", "lblPocetKlucov"},
        {TransferKind::NacitajLogger, "frmNacitajLogger", 0x00FF00, "Downloading data from the register", "Cancel",
         "lblLogPM"},
        {TransferKind::NacitajFATzPM, "frmNacitajFATzPM", 0xC000C0, "Download the heading of  the transmitting medium",
         "Cancel", nullptr},
        {TransferKind::PriprPM_NaPrenosLoggeraAleboNacKlucov, "frmPriprPM_NaPrenosLoggeraAleboNacKlucov", 0x00FFFF,
         "Setting transmitting medium for transmission", "Cancel", nullptr},
        {TransferKind::NacitanieKlucovZPM, "frmNacitanieKlucovZPM", 0x00FFFF,
         "Transmission of keys from transmitting medium to PPM", "Cancel", "lblLogPM"},
    };
    Rig s;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TransferDialog d(r.kind, s.link, s.prompter);
        EXPECT_EQ(d.objectName(), r.name);
        // Before any run, Tag holds the text "False".
        EXPECT_EQ(d.Tag, "False");
        EXPECT_TRUE(d.windowTitle().isEmpty());
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_TRUE(d.font().bold());
        // The mask leaves only the RGB bits, so the alpha of the palette colour does not matter.
        EXPECT_EQ(d.palette().color(QPalette::Window).rgb() & 0xFFFFFF, r.background);
        EXPECT_EQ(d.findChild<QLabel *>("l0")->text(), r.heading);
        EXPECT_TRUE(d.findChild<QLabel *>("lblLog")->text().isEmpty());
        auto *cancel = d.findChild<QPushButton *>("cmdCancel");
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), r.cancel);
        // Each extra label exists only on the kinds whose row names it.
        EXPECT_EQ(d.findChild<QLabel *>("lblPocetKlucov") != nullptr, r.extraLabel == QString("lblPocetKlucov"));
        EXPECT_EQ(d.findChild<QLabel *>("lblLogPM") != nullptr, r.extraLabel == QString("lblLogPM"));
    }
}

TEST(TransferDialog, RunsOnceInItsFirstActivation)
{
    Rig s;
    TransferDialog d(TransferKind::PosliKluceNaZamok, s.link, s.prompter);
    auto probe = std::make_unique<Probe>(s.link, s.prompter, s.clock, [&](int turn) {
        // The reply is queued at turn 3, and the same turn's read takes it.
        if (turn == 3)
            s.port.incoming = "OK\r\n";
    });
    Probe *p = probe.get();
    d.setTransfer(std::move(probe));
    // exec runs the transfer on its first activation, then hides the dialog on success with Tag
    // set to "True".
    d.exec();
    EXPECT_EQ(d.Tag, "True");
    EXPECT_TRUE(d.succeeded());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(p->attempts, 1);
    EXPECT_EQ(d.findChild<QLabel *>("lblLog")->text(), "waiting");

    // Shown again (activated again): the transfer does not run a second time.
    d.show();
    // Two rounds of events give the new activation time to be handled.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(p->attempts, 1);
    d.hide();
}

TEST(TransferDialog, CancelOrEscAbandonsAtOnce)
{
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "click");
        Rig s;
        s.prompter.answer(Prompter::Answer::Yes);
        auto d = std::make_unique<TransferDialog>(TransferKind::NacitajKluceZoZamku, s.link, s.prompter);
        TransferDialog *dialog = d.get();
        // At turn 5 capture mode is on and OK is already waiting when Cancel or Esc comes. Exactly
        // 5 turns, after still false, no prompt despite the queued Yes, and a single "@V" written
        // show the transfer ended without using the reply or retrying.
        auto probe = std::make_unique<Probe>(s.link, s.prompter, s.clock, [&](int turn) {
            if (turn != 5)
                return;
            s.link.CaptureOn = true;
            // The reply arrives in the same turn: it must not be acted on.
            s.port.incoming = "OK\r\n";
            if (esc)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
        });
        Probe *p = probe.get();
        dialog->setTransfer(std::move(probe));
        dialog->exec();
        EXPECT_EQ(dialog->Tag, "False");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(p->turns, 5);
        EXPECT_FALSE(p->after);
        EXPECT_TRUE(s.prompter.prompts.empty());
        EXPECT_EQ(s.port.written, "@V\r\n");
        // Unloading the dialog ends capture mode.
        d.reset();
        EXPECT_FALSE(s.link.CaptureOn);
    }
}

// With no reply, each failed attempt asks the retry question. Yes brings a second attempt, and No
// ends the transfer with Tag "False", so there are 2 attempts and 2 prompts.
TEST(TransferDialog, RetryQuestionThenGiveUp)
{
    Rig s;
    s.prompter.answer(Prompter::Answer::Yes);
    s.prompter.answer(Prompter::Answer::No);
    TransferDialog d(TransferKind::NacitajFATzPM, s.link, s.prompter);
    auto probe = std::make_unique<Probe>(s.link, s.prompter, s.clock, nullptr);
    Probe *p = probe.get();
    d.setTransfer(std::move(probe));
    d.exec();
    EXPECT_EQ(d.Tag, "False");
    EXPECT_EQ(p->attempts, 2);
    ASSERT_EQ(s.prompter.prompts.size(), 2u);
    // The question, and under it the step that got no answer.
    EXPECT_TRUE(s.prompter.prompts[0].text.startsWith("Again?\r\n")) << s.prompter.prompts[0].text.toStdString();
    EXPECT_EQ(s.prompter.prompts[0].buttons, Prompter::Buttons::YesNoCancel);
    EXPECT_EQ(s.prompter.prompts[0].icon, Prompter::Icon::None);
}

// The close box a window manager adds cancels the transfer, as Cancel does.
TEST(TransferDialog, CloseBoxCancels)
{
    Rig s;
    TransferDialog d(TransferKind::NacitanieKlucovZPM, s.link, s.prompter);
    d.setTransfer(std::make_unique<Probe>(s.link, s.prompter, s.clock, [&](int turn) {
        if (turn == 2) {
            // The close request is refused, yet the transfer is cancelled, so the OK that arrives
            // at turn 3 still leaves Tag at "False".
            EXPECT_FALSE(d.close());
        }
        if (turn == 3)
            s.port.incoming = "OK\r\n";
    }));
    d.exec();
    EXPECT_EQ(d.Tag, "False");
    EXPECT_FALSE(d.isVisible());
}

// Text that arrives while a modal dialog is up reaches the dispatcher through
// the link poller, without a transfer waiting.
TEST(LinkPollerUi, FeedsTheDispatcherUnderAModalDialog)
{
    // A pseudo-terminal pair; the dispatcher reads the side opened through OpenSerialLink, and
    // pty.write feeds it.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QString failure;
    auto port = OpenSerialLink(pty.slavePath(), &failure);
    ASSERT_TRUE(port) << failure.toStdString();
    SystemClock clock;
    ReceiveDispatcher link(clock);
    link.setPort(port.get());
    LinkPoller poller(link);
    QStringList touched;
    link.onTouchedKey = [&](const QString &id) { touched << id; };

    QMessageBox box;
    // The device text arrives 10 ms after the box opens, so it comes in while the box runs its own
    // event loop.
    QTimer::singleShot(10, [&] { pty.write("K=0123456789ABCDEF +\r\nOK\r\n"); });
    QTimer poll;
    // Checked every 5 ms, the box closes as soon as OK has been seen, and after 3 s at the latest.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (link.ReplyOk)
            box.done(0);
    });
    poll.start(5);
    QTimer::singleShot(3000, [&] { box.done(0); });
    box.exec();
    EXPECT_TRUE(link.ReplyOk);
    EXPECT_EQ(touched, QStringList{"0123456789ABCDEF"});
}
