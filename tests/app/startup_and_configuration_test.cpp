/*
 * Tests the startup helpers, port configuration, layout choice, file dialog filters and the main
 * window size. Most checks are tables fed to pure functions. ConfigurationFixture points the
 * context at a temporary folder through FixProcessValues. Its openPort lambda records every name
 * it is asked to open and fails for the name in refuse. The tests can therefore see whether
 * ApplyConfiguration opened a port, which link it kept and what it wrote to the settings file.
 */
#include "app/configuration.h"
#include "app/file_dialogs.h"
#include "app/main_window_layout.h"
#include "app/startup.h"
#include "storage/profile_file.h"
#include "storage/save_copy_names.h"
#include "support/ended_process.h"
#include "support/fake_port.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct ConfigurationFixture : ::testing::Test {
    TempDir dir;
    AppContext ctx;
    // The port names asked for, in order. An empty list means no open was tried.
    QStringList opened;
    QString refuse; // a port name that fails to open

    void SetUp() override
    {
        // Puts the settings file and DatabaseDir under the temporary folder, as the StartUp test
        // below shows for a fixed path.
        FixProcessValues(ctx, dir.path());
        // On refusal it fills *failure and returns null, the way ApplyConfiguration expects a
        // failed open to be reported.
        ctx.openPort = [this](const QString &name, QString *failure) -> std::unique_ptr<SerialPort> {
            opened << name;
            if (name == refuse) {
                *failure = "The hardware is not available";
                return nullptr;
            }
            return std::make_unique<FakePort>(name);
        };
    }
};

} // namespace

TEST(StartUp, PortFailureNamesTheDeviceAndTheReason)
{
    // For Com2 the text names /dev/ttyS1, not Com2, and then appends the whole reason after CRLF.
    // For Comx, whose reason names no device, the text names Comx.
    EXPECT_EQ(PortStartupFailureText("Com2", "The hardware is not available\r\n/dev/ttyS1: No such file or directory"),
              LoadText(4403).arg("/dev/ttyS1") +
                  "\r\nThe hardware is not available\r\n/dev/ttyS1: No such file or directory");
    EXPECT_TRUE(PortStartupFailureText("Comx", "x").startsWith(LoadText(4403).arg("Comx")));
}

TEST(StartUp, ProcessValuesLiveInTheProgramFolder)
{
    AppContext ctx;
    FixProcessValues(ctx, "/opt/zor");
    EXPECT_EQ(ctx.AppDir, "/opt/zor/");
    EXPECT_EQ(ctx.SettingsFile, "/opt/zor/ModulZOR.INI");
    EXPECT_EQ(ctx.AlarmFile, "/opt/zor/alarm");
    EXPECT_EQ(ctx.DatabaseDir, "/opt/zor/DBZamkov");
    EXPECT_EQ(ctx.VoteTexts, (QStringList{LoadText(3501), LoadText(3502), LoadText(3503), LoadText(3504)}));
    // A trailing slash on the folder is not doubled.
    FixProcessValues(ctx, "/opt/zor/");
    EXPECT_EQ(ctx.AppDir, "/opt/zor/");
}

// Blank or missing names fall back to Com2, and surrounding spaces are trimmed, so " Com4 " gives
// "Com4". In every case the result is written back.
TEST(StartUp, PortDefaultsToCom2AndIsAlwaysWrittenBack)
{
    struct Case {
        QByteArray settings;
        QString port;
    };
    const Case cases[] = {
        {"", "Com2"},
        {"[Inicializacia]\r\nCommPort=\r\n", "Com2"},
        {"[Inicializacia]\r\nCommPort=   \r\n", "Com2"},
        {"[Inicializacia]\r\nCommPort= Com4 \r\n", "Com4"},
        {"[Inicializacia]\r\nCommPort=/dev/pts/7\r\n", "/dev/pts/7"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        if (!c.settings.isEmpty())
            dir.write("ModulZOR.INI", c.settings);
        const QString file = dir.file("ModulZOR.INI");
        // Only a name counts as chosen: a first start opens no port of its own.
        EXPECT_EQ(PortChosen(file), c.port != "Com2");
        EXPECT_EQ(PortForStartUp(file), c.port);
        EXPECT_EQ(IniRead("Inicializacia", "CommPort", file), c.port);
    }
}

// "ano" turns NoLockNameOnSend on. ApplyVerifyAfterSend stores the verify option, and a fresh
// context reads both options back from the file.
TEST(StartUp, DatabaseFolderIsCreatedAndTheSendOptionsRead)
{
    TempDir dir;
    dir.write("ModulZOR.INI", "[Inicializacia]\r\nZakazanePoslatNazovZamkuPriPoslaniKlucov=ano\r\n");
    AppContext ctx;
    FixProcessValues(ctx, dir.path());
    PrepareDatabaseAndOptions(ctx);
    EXPECT_TRUE(QFileInfo(ctx.DatabaseDir).isDir());
    EXPECT_TRUE(ctx.NoLockNameOnSend);
    EXPECT_FALSE(ctx.OverPoOdoslani); // off unless set

    ApplyVerifyAfterSend(ctx, true);
    AppContext again;
    FixProcessValues(again, dir.path());
    PrepareDatabaseAndOptions(again);
    EXPECT_TRUE(again.OverPoOdoslani);
    EXPECT_TRUE(again.NoLockNameOnSend);
}

// Copies that a crash on this PC left behind a save of the program's own
// files go at the next start; nothing else beside them does.
TEST(StartUp, LeftoverCopiesOfTheProgramsFilesAreRemoved)
{
    TempDir dir;
    // The suffix joins this host's name with the id of a process that has ended, as a crashed save
    // would leave it. Each of the five program files carrying it is removed.
    const QString crashed = QStringLiteral(".zor-%1-%2-a1B2c3d4").arg(ThisHostName()).arg(EndedProcessId());
    QStringList stale;
    for (const char *file : {"ModulZOR.INI", "alarm", "doch.txt", "eeprom.txt", "Archiv.tmp"})
        stale.append(u'/' + QLatin1String(file) + crashed);
    // These are kept: other suffixes, the same suffix on a file that is not the program's, and
    // another host's name.
    const QStringList kept = {"/alarm",
                              "/alarm.damaged-2026_03_14_10_05_00",
                              "/notes.txt" + crashed,
                              "/ModulZOR.INI.backup",
                              "/alarm.zaloha",
                              "/ModulZOR.INI.a1B2c3",
                              "/alarm.zor-PC-Sklad-1-a1B2c3d4"};
    // mid(1) drops the leading slash because dir.write takes a path relative to the folder.
    for (const QString &name : stale + kept)
        dir.write(name.mid(1), "x");
    AppContext ctx;
    FixProcessValues(ctx, dir.path());
    PrepareDatabaseAndOptions(ctx);
    QStringList left = dir.tree();
    // PrepareDatabaseAndOptions also creates the database folder, so it is left out of the
    // comparison.
    left.removeAll("/DBZamkov");
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST(StartUp, FileFolderKeepsTheTrailingSlash)
{
    // The slash is kept. A bare name has no folder and gives an empty string.
    EXPECT_EQ(FileFolder("/home/a/b/x.az"), "/home/a/b/");
    EXPECT_EQ(FileFolder("x.az"), "");
    EXPECT_EQ(FileFolder("/x"), "/");
}

TEST(Configuration, PortBoxShowsTheNumberOrThePath)
{
    // A Com name, in any case and with spaces, shows its digits. A blank or non-numeric name shows
    // "0", and a device path shows as it is. In the other direction, text typed in the box is
    // trimmed and prefixed with Com unless it is a path.
    const std::pair<QString, QString> show[] = {{"Com2", "2"}, {"com12", "12"}, {" Com3 ", "3"},
                                                {"", "0"},     {"Comx", "0"},   {"/dev/ttyUSB0", "/dev/ttyUSB0"}};
    for (const auto &[setting, box] : show)
        EXPECT_EQ(PortBoxTextFromSetting(setting), box) << setting.toStdString();
    const std::pair<QString, QString> names[] = {
        {" 5 ", "Com5"}, {"x", "Comx"}, {"/dev/pts/3", "/dev/pts/3"}, {" /dev/ttyACM0 ", "/dev/ttyACM0"}};
    for (const auto &[box, name] : names)
        EXPECT_EQ(PortNameFromBox(box), name) << box.toStdString();
}

// Names that differ only in case count as the same port, so nothing is opened, the link object
// stays and the stored "com3" is kept. The send option is written all the same.
TEST_F(ConfigurationFixture, SamePortIgnoringCaseIsNotReopenedButTheOptionIsWritten)
{
    IniWrite("Inicializacia", "CommPort", "com3", ctx.SettingsFile);
    ctx.SerialLink = std::make_unique<FakePort>("com3");
    SerialPort *before = ctx.SerialLink.get();
    EXPECT_EQ(ApplyConfiguration(ctx, "3", true), QString());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(ctx.SerialLink.get(), before);
    EXPECT_EQ(IniRead("Inicializacia", "CommPort", ctx.SettingsFile), "com3");
    EXPECT_EQ(IniRead("Inicializacia", "ZakazanePoslatNazovZamkuPriPoslaniKlucov", ctx.SettingsFile), "TRUE");
    EXPECT_TRUE(ctx.NoLockNameOnSend);
}

// " 5 " is trimmed to Com5 and opened once. The new link replaces the old one and is announced
// through serialLinkReplaced before the name and option are stored.
TEST_F(ConfigurationFixture, ANewPortReplacesTheOldOneAndIsStored)
{
    IniWrite("Inicializacia", "CommPort", "Com2", ctx.SettingsFile);
    ctx.SerialLink = std::make_unique<FakePort>("Com2");
    SerialPort *announced = nullptr;
    ctx.serialLinkReplaced = [&](SerialPort *p) { announced = p; };
    EXPECT_EQ(ApplyConfiguration(ctx, " 5 ", false), QString());
    EXPECT_EQ(opened, QStringList{"Com5"});
    ASSERT_TRUE(ctx.SerialLink);
    EXPECT_EQ(ctx.SerialLink->portname(), "Com5");
    EXPECT_EQ(announced, ctx.SerialLink.get());
    EXPECT_EQ(IniRead("Inicializacia", "CommPort", ctx.SettingsFile), "Com5");
    EXPECT_EQ(IniRead("Inicializacia", "ZakazanePoslatNazovZamkuPriPoslaniKlucov", ctx.SettingsFile), "FALSE");
}

// The message is LoadText(3600), the name, "CommPort=" with the name, and then the reason. Both
// settings stay as they were, the unset option reading back as empty.
TEST_F(ConfigurationFixture, APortThatFailsLeavesTheOldOneAndWritesNothing)
{
    IniWrite("Inicializacia", "CommPort", "Com2", ctx.SettingsFile);
    ctx.SerialLink = std::make_unique<FakePort>("Com2");
    SerialPort *before = ctx.SerialLink.get();
    refuse = "Comx";
    const QString message = ApplyConfiguration(ctx, "x", true);
    EXPECT_EQ(message, LoadText(3600) + " Comx . CommPort=Comx\r\nThe hardware is not available");
    EXPECT_EQ(ctx.SerialLink.get(), before);
    EXPECT_EQ(IniRead("Inicializacia", "CommPort", ctx.SettingsFile), "Com2");
    EXPECT_EQ(IniRead("Inicializacia", "ZakazanePoslatNazovZamkuPriPoslaniKlucov", ctx.SettingsFile), "");
}

// With no open link, the unchanged name Com2 is still opened.
TEST_F(ConfigurationFixture, AClosedPortIsReopenedEvenWhenTheNameIsUnchanged)
{
    IniWrite("Inicializacia", "CommPort", "Com2", ctx.SettingsFile);
    EXPECT_EQ(ApplyConfiguration(ctx, "2", false), QString());
    EXPECT_EQ(opened, QStringList{"Com2"});
}

// Watching overrides the programmer choice: both watching rows give the same layout.
TEST(MainWindowLayout, ThreeLayoutsAndTheLockState)
{
    struct Case {
        bool watching, ppm;
        MainWindowLayout expected;
    };
    MainWindowLayout direct;
    direct.keysFrame = direct.ppmCheckBox = direct.standardFrame = direct.archiveButton = true;
    MainWindowLayout programmer;
    programmer.keysFrame = programmer.ppmCheckBox = programmer.programmerFrame = programmer.archiveButton = true;
    MainWindowLayout watching;
    watching.watchingFrame = watching.warningsButton = watching.attendanceButton = true;
    const Case cases[] = {
        {false, false, direct}, {false, true, programmer}, {true, false, watching}, {true, true, watching}};
    for (const auto &c : cases)
        EXPECT_EQ(LayoutFor(c.watching, c.ppm), c.expected) << c.watching << c.ppm;

    // An empty description gives no lock, even when voting is true.
    EXPECT_EQ(LockStateFor("", true), (LockState{false, false}));
    EXPECT_EQ(LockStateFor("Office", false), (LockState{true, false}));
    EXPECT_EQ(LockStateFor("Office", true), (LockState{true, true}));
}

TEST(FileDialogs, FilterEntriesBecomeDescriptionsWithTheirPatterns)
{
    // "*.*" becomes "*", and patterns separated by semicolons are joined with spaces.
    EXPECT_EQ(DialogFilter({{"Archive", "*.az"}, {LoadText(106), "*.*"}}), "Archive (*.az);;" + LoadText(106) + " (*)");
    EXPECT_EQ(DialogFilter({{"Text", "*.txt;*.TXT"}}), "Text (*.txt *.TXT)");
}

// Row 1 grows to at least 1000x660. Row 2 is capped at 1000x544, 32 below the available height.
// Row 3 falls back to the minimum, and with no screen known the wanted size is used.
TEST(MainWindowSize, FitsTheScreenButNotBelowWhatTheLayoutsNeed)
{
    const struct {
        QSize wanted, minimum, available, size;
    } rows[] = {
        {{900, 600}, {800, 450}, {1920, 1050}, {1000, 660}}, // a large screen: at least 1000x660
        {{900, 600}, {800, 450}, {1024, 576}, {1000, 544}},  // a netbook less its panel
        {{900, 600}, {800, 450}, {800, 400}, {800, 450}},    // too small: the layouts still fit
        {{1100, 700}, {800, 450}, {QSize()}, {1100, 700}},   // no screen known
    };
    for (const auto &r : rows)
        EXPECT_EQ(MainWindowSize(r.wanted, r.minimum, r.available), r.size) << r.available.height();
}
