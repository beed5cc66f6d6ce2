/*
 * Drives frmMain through a ProgramOverPort fixture on which a FakePort named Com2 is connected.
 * ctx.openPort is replaced so that any reconfiguration gets another fake port and never real
 * hardware. makeLock and setting write lock files and settings through IniWrite, and each test
 * writes them before it builds the window. The tests then check which frames show, which controls
 * are enabled, the captions, the prompter script, closing, focus order and size limits. The hooks
 * openLockDatabase and openConfiguration swap the dialogs for lambdas that change state directly.
 */
#include "app/configuration.h"
#include "app/frmMain.h"
#include "storage/profile_file.h"
#include "support/fake_port.h"
#include "support/program_over_port.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct MainWindowFixture : ProgramOverPort {
    // Non-owning: connect takes the unique_ptr, and the tests write incoming text through this
    // pointer.
    FakePort *port = nullptr;

    void SetUp() override
    {
        port = connect(std::make_unique<FakePort>("Com2"));
        // Every name opens a new FakePort, so opening never fails here, and the failure
        // out-parameter is left unused.
        ctx.openPort = [](const QString &name, QString *) -> std::unique_ptr<SerialPort> {
            return std::make_unique<FakePort>(name);
        };
    }

    // Writes the lock file under ctx.DatabaseDir and returns its path. With keys = 3, numbered
    // entries 1, 2 and 3 each hold the same identifier text and an owner from "Owner 1" to "Owner
    // 3".
    QString makeLock(const QString &name, bool voting, int keys = 0)
    {
        const QString path = ctx.DatabaseDir + "/" + name + ".ZM";
        IniWrite("Inicializacia", "Popis", name, path);
        IniWrite("Inicializacia", "PocetKlucov", QString::number(keys), path);
        IniWriteBool("Inicializacia", "HlasovaciMod", voting, path);
        for (int i = 1; i <= keys; ++i)
            IniWrite("Inicializacia", QString::number(i), "0000000000000000 Owner " + QString::number(i), path);
        return path;
    }

    // Writes one value into the Inicializacia section of the settings file.
    void setting(const QString &key, const QString &value) { IniWrite("Inicializacia", key, value, ctx.SettingsFile); }

    // isHidden is used rather than isVisible because most tests never show the window, and
    // isVisible is false for every child of an unshown window.
    static bool shown(QWidget *w) { return !w->isHidden(); }
};

} // namespace

// Without a saved current lock, the direct layout shows with its lock-dependent controls disabled,
// and only the lock database button stays usable.
TEST_F(MainWindowFixture, FirstStartShowsTheDirectLayoutWithoutALock)
{
    frmMain w(ctx);
    EXPECT_TRUE(shown(w.fraKluceNaZamku));
    EXPECT_TRUE(shown(w.fraStandardneFunkcie));
    EXPECT_FALSE(shown(w.fraFunkcieProgramatoraPM));
    EXPECT_FALSE(shown(w.fraSledovanieUdalosti));
    EXPECT_FALSE(shown(w.cmdVarovania));
    EXPECT_FALSE(shown(w.cmdDochadzka));
    EXPECT_FALSE(w.chkSledovanie->isChecked());
    // These six controls need a lock, so they start disabled.
    for (QWidget *c : {static_cast<QWidget *>(w.fraKluceNaZamku), static_cast<QWidget *>(w.fraStandardneFunkcie),
                       static_cast<QWidget *>(w.fraFunkcieProgramatoraPM),
                       static_cast<QWidget *>(w.chkPouzitProgramatorPrenosovehoMedia),
                       static_cast<QWidget *>(w.cmdUkazZaznamnik), static_cast<QWidget *>(w.cmdArchivacia)})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(shown(w.cmdStatistikaHlasovania));
    EXPECT_TRUE(w.cmdDatabazaZamkov->isEnabled());
    EXPECT_EQ(w.lblDBPopis->text(), "");
    EXPECT_EQ(w.lblPocetKlucov->text(), LoadText(1151) + ": 0");
    // The caption carries the port name that the fixture connected.
    EXPECT_EQ(w.windowTitle(), "Modul ZOR v4.5 [Com2]");
    EXPECT_EQ(w.cmdDatabazaZamkov->text(), LoadText(1100));
    EXPECT_FALSE(shown(w.lblZakazanePoslatNazovZamku));
    // An empty, greyed window says what to do.
    EXPECT_TRUE(shown(w.lblBezZamku));
    EXPECT_EQ(w.lblBezZamku->text(), LoadText(4953));
}

// A voting lock shows the vote statistics button and lists its three keys. When the database
// window leaves a non-voting lock current, the button hides, the list empties and the new path is
// saved.
TEST_F(MainWindowFixture, VotingLockShowsVoteStatisticsAndAnotherLockHidesThem)
{
    setting("AktualnyZamokSubor", makeLock("Office 12", true, 3));
    const QString plain = makeLock("Back door", false);
    frmMain w(ctx);
    EXPECT_EQ(w.lblDBPopis->text(), "Office 12");
    EXPECT_TRUE(w.fraKluceNaZamku->isEnabled());
    EXPECT_FALSE(shown(w.lblBezZamku));
    EXPECT_TRUE(shown(w.cmdStatistikaHlasovania));
    EXPECT_EQ(w.lstKluceNaZamku->count(), 3);
    EXPECT_EQ(w.lblPocetKlucov->text(), LoadText(1151) + ": 3");

    // The database window leaves another lock as the current one.
    w.openLockDatabase = [&] { w.lock.NazovSuboruZamkov = plain; };
    QTest::mouseClick(w.cmdDatabazaZamkov, Qt::LeftButton);
    EXPECT_EQ(w.lblDBPopis->text(), "Back door");
    EXPECT_FALSE(shown(w.cmdStatistikaHlasovania));
    EXPECT_EQ(w.lstKluceNaZamku->count(), 0);
    EXPECT_EQ(IniRead("Inicializacia", "AktualnyZamokSubor", ctx.SettingsFile), plain);
}

// Each scripted answer is used by one prompt. "No" at the first question ends the print at once,
// so only one message is recorded.
TEST_F(MainWindowFixture, PrintKeysAsksAboutTheCurrentLockAndPrintsNothingWhenDeclined)
{
    setting("AktualnyZamokSubor", makeLock("Office 12", false, 3));
    frmMain w(ctx);
    const QString named = " \"Office 12\"";

    prompter.answer(Prompter::Answer::No);
    w.cmdVytlacKluce->click();
    EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(3505) + named});

    // Cancel at the second question ends it as well, before any print dialog.
    prompter.prompts.clear();
    prompter.answer(Prompter::Answer::Yes);
    prompter.answer(Prompter::Answer::Cancel);
    w.cmdVytlacKluce->click();
    EXPECT_EQ(prompter.messageTexts(), (QStringList{LoadText(3505) + named, LoadText(3523) + named}));
    // Both queued answers were used, so no later question went unanswered.
    EXPECT_TRUE(prompter.scriptUsedUp());
}

TEST_F(MainWindowFixture, MissingCurrentLockGivesTheStateWithoutALock)
{
    // A saved path to a file that does not exist gives the same state as having no saved lock.
    setting("AktualnyZamokSubor", ctx.DatabaseDir + "/gone.ZM");
    frmMain w(ctx);
    EXPECT_EQ(w.lblDBPopis->text(), "");
    EXPECT_FALSE(w.fraKluceNaZamku->isEnabled());
}

// When both are saved, watching takes precedence over the programmer layout. Turning watching off
// brings back the programmer layout, and the check box then switches to the standard frame.
TEST_F(MainWindowFixture, SavedWatchingAndProgrammerStartInWatchingThenSwitchToProgrammer)
{
    setting("SledovaniePoslednychUdalosti", "TRUE");
    setting("PPM", "TRUE");
    frmMain w(ctx);
    EXPECT_TRUE(shown(w.fraSledovanieUdalosti));
    EXPECT_FALSE(shown(w.fraStandardneFunkcie));
    EXPECT_FALSE(shown(w.fraFunkcieProgramatoraPM));
    EXPECT_FALSE(shown(w.fraKluceNaZamku));
    EXPECT_FALSE(shown(w.cmdArchivacia));
    EXPECT_TRUE(shown(w.cmdVarovania));

    w.chkSledovanie->click();
    EXPECT_FALSE(shown(w.fraSledovanieUdalosti));
    EXPECT_TRUE(shown(w.fraFunkcieProgramatoraPM));
    EXPECT_FALSE(shown(w.fraStandardneFunkcie));
    EXPECT_TRUE(shown(w.fraKluceNaZamku));
    EXPECT_TRUE(shown(w.cmdArchivacia));
    EXPECT_FALSE(shown(w.cmdDochadzka));

    // With no lock the check box is disabled, as the first test shows, so it has to be enabled
    // before it can be clicked.
    w.chkPouzitProgramatorPrenosovehoMedia->setEnabled(true);
    w.chkPouzitProgramatorPrenosovehoMedia->click();
    EXPECT_TRUE(shown(w.fraStandardneFunkcie));
    EXPECT_FALSE(shown(w.fraFunkcieProgramatoraPM));
}

// "No" and "Cancel" both refuse to close, leave the settings file byte for byte as it was and keep
// the serial link. Only "Yes" closes, writes both layout choices and releases the link.
TEST_F(MainWindowFixture, ClosingAsksAndOnlyYesClosesAndWritesTheLayoutChoices)
{
    frmMain w(ctx);
    w.show();
    const QByteArray before = dir.read("ModulZOR.INI");
    for (auto answer : {Prompter::Answer::No, Prompter::Answer::Cancel}) {
        prompter.answer(answer);
        EXPECT_FALSE(w.close());
        EXPECT_EQ(dir.read("ModulZOR.INI"), before);
        EXPECT_TRUE(ctx.SerialLink);
    }
    ASSERT_EQ(prompter.prompts.size(), 2u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(1185) + " Modul ZOR ?");
    EXPECT_EQ(prompter.prompts[0].buttons, Prompter::Buttons::YesNoCancel);
    EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Question);

    // Watching is switched on before closing so that the written values differ from the defaults:
    // TRUE for watching, FALSE for the programmer.
    w.chkSledovanie->click();
    prompter.answer(Prompter::Answer::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(IniRead("Inicializacia", "SledovaniePoslednychUdalosti", ctx.SettingsFile), "TRUE");
    EXPECT_EQ(IniRead("Inicializacia", "PPM", ctx.SettingsFile), "FALSE");
    EXPECT_FALSE(ctx.SerialLink);
}

TEST_F(MainWindowFixture, ConfigurationWithAnotherPortChangesTheCaption)
{
    frmMain w(ctx);
    // ApplyConfiguration with "5" opens Com5 through the fixture's openPort, which replaces
    // ctx.SerialLink.
    w.openConfiguration = [&] { ApplyConfiguration(ctx, "5", false); };
    QTest::mouseClick(w.cmdKonfiguraciaProgramu, Qt::LeftButton);
    EXPECT_TRUE(w.windowTitle().endsWith("[Com5]"));
    // The receive path follows the new port.
    EXPECT_EQ(dispatcher.port(), ctx.SerialLink.get());
}

// The letter D pressed on any widget opens a communication window. A second press, with Shift and
// on another widget, brings back the same one and does not make a second.
TEST_F(MainWindowFixture, LetterDOpensOneCommunicationWindow)
{
    frmMain w(ctx);
    w.show();
    QTest::keyClick(w.lstKluceNaZamku, Qt::Key_D);
    frmCommDebug *first = w.commDebugWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    QTest::keyClick(w.cmdExit, Qt::Key_D, Qt::ShiftModifier);
    EXPECT_EQ(w.commDebugWindow(), first);
    EXPECT_EQ(w.findChildren<frmCommDebug *>().size(), 1);
    // Received text shows in the window.
    port->incoming = "OK\r\n";
    dispatcher.DispatchReceived();
    EXPECT_TRUE(first->txtDebug()->toPlainText().contains("OK"));
    first->close();
}

TEST_F(MainWindowFixture, TouchedKeyReachesTheMainWindow)
{
    frmMain w(ctx);
    // Of the 18 characters after "K=", the window keeps the first 16 as the touched key.
    port->incoming = "K=0123456789ABCDEF00\r\n";
    dispatcher.DispatchReceived();
    EXPECT_EQ(w.lastTouchedKey(), "0123456789ABCDEF");
}

namespace {

// The test walks the focus chain from the key list until it comes back to the list, keeping only
// widgets that take Tab focus, and then checks that order.
TEST_F(MainWindowFixture, TabGoesThroughTheWorkAreaBeforeConfigurationAndClose)
{
    makeLock("Office", false, 1);
    setting("AktualnyZamokSubor", ctx.DatabaseDir + "/Office.ZM");
    frmMain w(ctx);
    QStringList chain;
    for (QWidget *at = w.lstKluceNaZamku->nextInFocusChain(); at != w.lstKluceNaZamku; at = at->nextInFocusChain())
        if (at->focusPolicy() & Qt::TabFocus)
            chain << at->objectName();
    const QStringList expectedStart = {"cmdPridajKluc",      "cmdVymazKluc",    "cmdZmenPoznamku",  "cmdVytlacKluce",
                                       "cmdPridajDoAlarmov", "cmdKeyFunctions", "cmdDatabazaZamkov"};
    EXPECT_EQ(chain.mid(0, expectedStart.size()), expectedStart);
    EXPECT_LT(chain.indexOf("cmdPosliKlucePriamo"), chain.indexOf("cmdKonfiguraciaProgramu"));
    EXPECT_LT(chain.indexOf("cmdPripravaPMNaNacitanieKlucov"), chain.indexOf("cmdKonfiguraciaProgramu"));
    // Close comes right after configuration, at the end of the work area.
    EXPECT_EQ(chain.indexOf("cmdExit"), chain.indexOf("cmdKonfiguraciaProgramu") + 1);
    EXPECT_EQ(chain.indexOf("cmdPorovnajSoZamkom"), chain.indexOf("cmdNacitajKlucePriamo") + 1);
}

// What the layouts need fits a netbook's 1024x600 screen, less a panel.
TEST_F(MainWindowFixture, NeedsNoMoreThanANetbookScreen)
{
    for (const char *ppm : {"FALSE", "TRUE"}) {
        setting("PPM", ppm);
        frmMain w(ctx);
        // 600 - 24 - 32 = 544 pixels of height, checked for both the direct and the programmer
        // layouts.
        EXPECT_LE(w.minimumSizeHint().height(), 600 - 24 - 32) << ppm;
        EXPECT_LE(w.minimumSizeHint().width(), 1024) << ppm;
    }
}

// A very long note is cut short on screen: the list does not scroll sideways,
// so every identifier stays in view.
TEST_F(MainWindowFixture, LongNoteKeepsTheIdentifiersInView)
{
    const QString lock = makeLock("Office", false, 2);
    // A note of 300 characters is attached to key 1.
    IniWrite("Inicializacia", "_P1", QString(300, u'n'), lock);
    setting("AktualnyZamokSubor", lock);
    frmMain w(ctx);
    w.show();
    QApplication::processEvents();
    // A maximum of 0 means the list has nothing to scroll sideways.
    EXPECT_EQ(w.lstKluceNaZamku->horizontalScrollBar()->maximum(), 0);
}

// The settings keep the current lock relative to the program's folder when
// the code page cannot hold the full path; both forms are read.
TEST_F(MainWindowFixture, CurrentLockStoredRelativeIsFound)
{
    makeLock("Office", false, 2);
    // A stored "DBZamkov/Office.ZM" resolves to the same file as ctx.DatabaseDir + "/Office.ZM".
    setting("AktualnyZamokSubor", "DBZamkov/Office.ZM");
    frmMain w(ctx);
    EXPECT_EQ(w.lock.NazovSuboruZamkov, ctx.DatabaseDir + "/Office.ZM");
    EXPECT_EQ(w.lblDBPopis->text(), "Office");
    // Plain text keeps a lock description from being read as markup.
    EXPECT_EQ(w.lblDBPopis->textFormat(), Qt::PlainText);
}

} // namespace
