// The six key-transfer buttons as the main window shows them: each sits in the
// frame of its layout (direct or through the programmer), and a click runs its
// exchange against the simulated devices to the closing message.
#include "app/frmMain.h"
#include "main_window_over_sim.h"
#include "storage/lock_file.h"
#include "texts/load_text.h"

#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct ButtonCase {
    const char *button;
    bool programmer; // shown in the programmer's frame
    bool keysInFile; // sending needs keys, downloading an empty lock
    std::function<void(sim::SimLine &)> devices;
    QStringList commands; // "%1" is the lock code
    int closingText;
    bool asked;     // a question comes before the exchange
    bool withPopis; // the closing message names the lock
};

void ProgrammerWithMedium(sim::SimLine &line)
{
    line.connect(sim::SimLine::Device::Programmer);
    line.applyMedium();
}

// A medium that was prepared for keys and has visited the lock.
void ProgrammerWithLockKeys(sim::SimLine &line)
{
    sim::TransferMedium medium;
    sim::MediumHeader h;
    h.type = '3';
    medium.setHeader(h);
    line.setMedium(medium, sim::SimLine::MediumPlace::InHand);
    line.carryMedium();
    ProgrammerWithMedium(line);
}

const ButtonCase kButtons[] = {
    {"cmdPosliKlucePriamo",
     false,
     true,
     [](sim::SimLine &) {},
     {"@S", "@V", "@O=%1", "@Z=01112c1b0a00004e"},
     1168,
     true,
     false},
    {"cmdNacitajKlucePriamo", false, false, [](sim::SimLine &) {}, {"@S", "@P"}, 1152, false, true},
    {"cmdPrenosKlucovNaPM",
     true,
     true,
     ProgrammerWithMedium,
     {"@S", "@V", "@O=%1", "@Z=01112c1b0a00004e", "@T=1", "@A"},
     1167,
     true,
     false},
    {"cmdNacitajKluceZPM", true, false, ProgrammerWithLockKeys, {"@F", "@S", "@T=3", "@N"}, 1152, false, true},
    {"cmdPripravaPMNaNacitanieKlucov",
     true,
     false,
     ProgrammerWithMedium,
     {"@S", "@O=%1", "@T=3", "@A"},
     1175,
     true,
     true},
    {"cmdPripravPMNaPrenosZaznamnika",
     true,
     false,
     ProgrammerWithMedium,
     {"@S", "@O=%1", "@T=2", "@A"},
     1178,
     true,
     true},
};

class KeyButtons : public MainWindowOverSim, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(KeyButtons, ShownInItsLayoutAndAClickRunsItsExchange)
{
    const ButtonCase &c = GetParam();
    IniWrite("Inicializacia", "PocetKlucov", c.keysInFile ? "1" : "0", lockFile);
    if (c.keysInFile)
        IniWrite("Inicializacia", "1", QString::fromLatin1(kUnitKey) + " Novák", lockFile);
    c.devices(port->line());

    frmMain w(ctx);
    w.show();
    if (c.programmer)
        QTest::mouseClick(w.chkPouzitProgramatorPrenosovehoMedia, Qt::LeftButton);
    QGroupBox *frame = c.programmer ? w.fraFunkcieProgramatoraPM : w.fraStandardneFunkcie;
    QGroupBox *other = c.programmer ? w.fraStandardneFunkcie : w.fraFunkcieProgramatoraPM;
    auto *button = w.findChild<QPushButton *>(c.button);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->parentWidget(), frame);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->text().isEmpty());
    EXPECT_FALSE(other->isVisible());

    if (c.asked)
        prompter.answer(Prompter::Answer::Yes);
    QTest::mouseClick(button, Qt::LeftButton);

    QStringList sent;
    for (const QByteArray &command : port->line().commandLog())
        sent << QString::fromLatin1(command);
    QStringList expected = c.commands;
    EXPECT_EQ(sent, expected.replaceInStrings("%1", LockCode(lockFile)));
    const QString closing = LoadText(c.closingText) + (c.withPopis ? " \"Pine 7\"" : "");
    ASSERT_FALSE(prompter.messageTexts().isEmpty());
    EXPECT_EQ(prompter.messageTexts().last(), closing);
    if (!c.keysInFile && c.closingText == 1152) {
        // A download refreshes the main window's key list.
        ASSERT_EQ(w.lstKluceNaZamku->count(), 1);
        EXPECT_TRUE(w.lstKluceNaZamku->item(0)->text().contains(QString::fromLatin1(kUnitKey)));
    }
}

INSTANTIATE_TEST_SUITE_P(Main, KeyButtons, ::testing::ValuesIn(kButtons),
                         [](const ::testing::TestParamInfo<ButtonCase> &info) {
                             return std::string(info.param.button);
                         });

class LineIndicator : public MainWindowOverSim {};

TEST_F(LineIndicator, SaysWhetherTheLineIsConnected)
{
    frmMain w(ctx);
    EXPECT_EQ(w.lblSpojenie->text(), LoadText(4008).arg("sim"));
    // The port closed itself under a read (the adapter was pulled out).
    port->setOpened(false);
    emit dispatcher.linkLost();
    EXPECT_EQ(w.lblSpojenie->text(), LoadText(4009).arg("sim"));
}

} // namespace
