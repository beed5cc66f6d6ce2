// The register buttons of the main window with frmNacitajLogger, and the
// download-time dialog, driven as an operator would.
#include "app/frmMain.h"
#include "main_window_over_sim.h"
#include "storage/date_formats.h"
#include "texts/load_text.h"
#include "transfers/frmCasNacitaniaLoggera.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>

namespace {

// Each test starts from one key in the lock file and one event in the simulated lock's register.
// The Slovak locale gives the day.month.year dates that the log and dialog checks expect. TearDown
// restores the system locale, so later tests in the same process keep their own date formats.
struct RegisterButtons : MainWindowOverSim {
    void SetUp() override
    {
        DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
        IniWrite("Inicializacia", "PocetKlucov", "1", lockFile);
        IniWrite("Inicializacia", "1", "01112C1B0A00004E Novák", lockFile);
        port->line().lock().setCounter(300);
        // This is the single event in the register. In each download below it becomes the only
        // owner line of the log, lines[2], naming the owner written for key 1.
        port->line().lock().insertEvent(0, 7, 0);
    }
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }
};

} // namespace

TEST_F(RegisterButtons, DirectButtonAppendsAndSaysSo)
{
    // No medium is set up here, so the direct button reads the register straight from the unit.
    frmMain w(ctx);
    w.cmdNacitajZaznamnikPriamo->click();
    ASSERT_EQ(prompter.messageTexts(), QStringList{LoadText(1160) + " \"Pine 7\""});
    EXPECT_EQ(prompter.prompts.back().icon, Prompter::Icon::Information);
    QFile log(ctx.DatabaseDir + "/Pine 7.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log ends its lines with CR LF. Splitting on '\n' alone leaves a '\r' on each line and an
    // empty piece after the last one, so three lines give four pieces.
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    // The owner is written as the single byte E1 for "á", not as UTF-8. The event time 14:00 sits
    // seven minutes before the clock's 14:07.
    EXPECT_EQ(lines[2], "5.3.2026\t14:00\tNov\xE1k\r");
    EXPECT_TRUE(QFile::exists(ctx.AppDir + "eeprom.txt"));

    // The unit is gone: after the retry question the failure is reported.
    port->line().setSilent(true);
    // This queued "No" answers the retry question that the silent line brings on.
    prompter.answer(Prompter::Answer::No);
    w.cmdNacitajZaznamnikPriamo->click();
    // mid(1) skips the success message from the first click. What is left is the error with its
    // detail and then the failure message.
    EXPECT_EQ(prompter.messageTexts().mid(1),
              (QStringList{LoadText(2519) + "\r\n" + LoadText(4011), LoadText(1161) + " \"Pine 7\""}));
    EXPECT_EQ(prompter.prompts.back().icon, Prompter::Icon::Warning);
}

// Once shown, at the default font and at a larger one, the question, the
// format line and both captions are there and nothing is squeezed out of view.
TEST_F(RegisterButtons, DownloadTimeDialogShowsEveryCaptionWhole)
{
    const QFont defaultFont = QApplication::font();
    // A value of 0 means the font is left as it is, so the first pass measures the default font
    // and the second measures 16 points.
    for (int points : {0, 16}) {
        if (points) {
            QFont larger = defaultFont;
            larger.setPointSize(points);
            QApplication::setFont(larger);
        }
        // A fresh dialog is built for each font, so its layout is computed under the font that is
        // current at that moment.
        frmCasNacitaniaLoggera dlg(clock);
        dlg.show();
        QApplication::processEvents();
        for (QWidget *w : std::initializer_list<QWidget *>{dlg.l2, dlg.l0, dlg.cmdOk, dlg.cmdCancel}) {
            const QString text = w == dlg.l2   ? dlg.l2->text()
                                 : w == dlg.l0 ? dlg.l0->text()
                                               : static_cast<QPushButton *>(w)->text();
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(points));
            EXPECT_FALSE(text.isEmpty());
            EXPECT_TRUE(w->isVisible());
            EXPECT_GE(w->height(), w->fontMetrics().height());
            // The widget's rectangle, mapped into dialog coordinates, must lie wholly inside the
            // dialog, which shows that nothing is clipped at the edges.
            EXPECT_TRUE(dlg.rect().contains(QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size())));
            if (auto *button = qobject_cast<QPushButton *>(w)) {
                // The button must be strictly wider than its caption's advance, so even the
                // largest font leaves some margin.
                EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(text));
            }
        }
        dlg.hide();
    }
    // The default font is restored, because QApplication::setFont affects every widget made
    // afterwards.
    QApplication::setFont(defaultFont);
}

TEST_F(RegisterButtons, DownloadTimeDialogChecksEveryKeystrokeAndKeepsItsText)
{
    frmCasNacitaniaLoggera dlg(clock);
    // The proposal comes from the fake clock at 14:07:09. Hour, minute and second are written
    // without zero padding, so 07 and 09 appear as 7 and 9.
    EXPECT_EQ(dlg.txtCas->text(), "5.3.2026-14:7:9");
    EXPECT_TRUE(dlg.cmdOk->isEnabled());
    EXPECT_EQ(dlg.lblErrorTxt->text(), "");
    EXPECT_EQ(dlg.l2->text(), LoadText(1400));
    EXPECT_EQ(dlg.cmdOk->text(), LoadText(102));
    EXPECT_EQ(dlg.cmdCancel->text(), LoadText(103));
    EXPECT_TRUE(dlg.lblRok->isHidden());

    // Clearing the field counts as a keystroke. It is checked at once: the error text appears and
    // OK is disabled.
    dlg.txtCas->clear();
    EXPECT_EQ(dlg.lblErrorTxt->text(), LoadText(1402));
    EXPECT_FALSE(dlg.cmdOk->isEnabled());
    // 2003 is not a leap year, so 29.2 is rejected with an error text of its own, different from
    // the one for an empty field.
    QTest::keyClicks(dlg.txtCas, "29.2.2003-10:00:00");
    EXPECT_EQ(dlg.lblErrorTxt->text(), LoadText(1409));
    EXPECT_FALSE(dlg.cmdOk->isEnabled());
    EXPECT_EQ(dlg.lblRok->text(), "2026"); // the last valid values stay
    // Blanks around the dash are accepted, and 2004 is a leap year, so this date passes.
    dlg.txtCas->setText("29.2.2004 - 10:05:00");
    EXPECT_TRUE(dlg.cmdOk->isEnabled());
    EXPECT_EQ(dlg.lblErrorTxt->text(), "");
    EXPECT_EQ(dlg.lblRok->text(), "2004");
    // The minute label shows 5 without padding, just as the proposed text does.
    EXPECT_EQ(dlg.lblMinuta->text(), "5");

    // ask() blocks in its own event loop. A zero-delay timer presses the key only once that loop
    // is running and the dialog is showing.
    QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(dlg.txtCas, Qt::Key_Return); });
    const std::optional<DownloadTime> t = dlg.ask();
    ASSERT_TRUE(t);
    EXPECT_EQ(dlg.Tag, "OK");
    EXPECT_EQ((std::array{t->year, t->month, t->day, t->hour, t->minute}), (std::array{2004, 2, 29, 10, 5}));

    // Shown again: the text is still there; Esc goes back without a result.
    QTimer::singleShot(0, &dlg, [&dlg] {
        EXPECT_EQ(dlg.txtCas->text(), "29.2.2004 - 10:05:00");
        QTest::keyClick(dlg.txtCas, Qt::Key_Escape);
    });
    // The same dialog is asked again. Escape gives no value, and Tag is reset to empty.
    EXPECT_FALSE(dlg.ask());
    EXPECT_EQ(dlg.Tag, "");

    // The close box a window manager adds goes back as well.
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.close(); });
    EXPECT_FALSE(dlg.ask());
    EXPECT_FALSE(dlg.isVisible());
}

namespace {

// The medium, having copied the register at the lock, in the programmer.
void MediumInProgrammer(sim::SimLine &line)
{
    sim::MediumHeader h;
    h.name = "Pine 7";
    h.type = '2';
    sim::TransferMedium medium;
    medium.setHeader(h);
    // The order matters. The medium starts in hand, is carried to the lock, where it copies the
    // register, and is then applied to the programmer. Only after that is the line switched to the
    // programmer.
    line.setMedium(medium, sim::SimLine::MediumPlace::InHand);
    line.carryMedium();
    line.applyMedium();
    line.connect(sim::SimLine::Device::Programmer);
}

} // namespace

TEST_F(RegisterButtons, MediumButtonAsksForTheTimeOfTheCopy)
{
    sim::SimLine &line = port->line();
    MediumInProgrammer(line);

    frmMain w(ctx);
    // The operator types the moment the simulator printed and confirms.
    QTimer typing;
    // click() does not return until the time dialog is answered. A 5 ms timer therefore keeps
    // looking for the dialog among the window's children and fills it in once it is visible.
    QObject::connect(&typing, &QTimer::timeout, [&w] {
        auto *dlg = w.findChild<frmCasNacitaniaLoggera *>("frmCasNacitaniaLoggera");
        if (dlg && dlg->isVisible()) {
            dlg->txtCas->setText("4.3.2026-23:59:30");
            dlg->cmdOk->click();
        }
    });
    typing.start(5);
    w.cmdNacitajZaznmnikZPM->click();
    typing.stop();
    ASSERT_EQ(prompter.messageTexts(), QStringList{LoadText(1162) + " \"Pine 7\""});
    // The header is read with "@F" before the register is read out with "@N", each after "@S".
    EXPECT_EQ(line.commandLog(), (QList<QByteArray>{"@S", "@F", "@S", "@N"}));
    QFile log(ctx.DatabaseDir + "/Pine 7.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    // lines[1] records the typed moment with its seconds dropped. The event falls seven minutes
    // earlier, at 23:52.
    EXPECT_EQ(lines[1], "4.3.2026\t23:59\t@ Time of data download\r");
    EXPECT_EQ(lines[2], "4.3.2026\t23:52\tNov\xE1k\r");
}

// Reopening the main window's captions (as closing the database window does)
// once left a kept time dialog without texts and with labels read as year 0.
// Each download now shows a dialog of its own, proposing the current time.
TEST_F(RegisterButtons, MediumDownloadAfterTheDatabaseWindowProposesNow)
{
    MediumInProgrammer(port->line());
    frmMain w(ctx);
    // The database button's action is replaced by one that does nothing, so the click below opens
    // no window and only has the button's other effects.
    w.openLockDatabase = [] {};
    QStringList seen;
    QTimer answering;
    bool confirm = false;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto *dlg = w.findChild<frmCasNacitaniaLoggera *>("frmCasNacitaniaLoggera");
        if (!dlg || !dlg->isVisible())
            return;
        // Both captions, both button texts and the proposed time are captured before answering.
        // The click then takes either OK or Cancel, depending on confirm.
        seen = QStringList{dlg->l2->text(), dlg->l0->text(), dlg->cmdOk->text(), dlg->cmdCancel->text(),
                           dlg->txtCas->text()};
        (confirm ? dlg->cmdOk : dlg->cmdCancel)->click();
    });
    answering.start(5);
    // With confirm still false, the handler cancels, so no log file may appear.
    w.cmdNacitajZaznmnikZPM->click(); // Back: nothing stored
    ASSERT_EQ(seen.size(), 5);
    EXPECT_FALSE(QFile::exists(ctx.DatabaseDir + "/Pine 7.log"));

    w.cmdDatabazaZamkov->click();
    // Moving the fake clock to 15:30:00 shows whether the new dialog proposes the current time or
    // one kept from before.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(15, 30, 0)));
    confirm = true;
    seen.clear();
    w.cmdNacitajZaznmnikZPM->click();
    answering.stop();
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.mid(0, 4), (QStringList{LoadText(1400), LoadText(1401), LoadText(102), LoadText(103)}));
    // Only the prefix up to the minute is checked, because every wait moves the clock by a
    // millisecond and the seconds drift.
    EXPECT_TRUE(seen[4].startsWith("5.3.2026-15:30:")) << seen[4].toStdString();
    EXPECT_EQ(prompter.messageTexts().last(), LoadText(1162) + " \"Pine 7\"");
    QFile log(ctx.DatabaseDir + "/Pine 7.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    // The first log line also carries the confirmed 15:30. The event is stamped 15:23, seven
    // minutes before it.
    EXPECT_TRUE(lines[0].startsWith("5.3.2026\t15:30\t@ ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "5.3.2026\t15:30\t@ Time of data download\r");
    EXPECT_EQ(lines[2], "5.3.2026\t15:23\tNov\xE1k\r");
}
