/*
 * Drives the lock-database dialog, which lists a folder tree of .ZM lock files, with keys, clicks
 * and scripted answers, and checks the list, the buttons and the chosen lock. The fixture builds a
 * small tree in a temporary folder, opens the window on a current lock, and records property
 * requests in propertiesOpened instead of showing a dialog. Helpers read and set the list's
 * selection by entry text. In the list, groups carry a leading backslash, the parent appears as
 * \<Superior group>, and locks show by name without extension. Tests end by reading the window's
 * result and NazovSuboruZamkov or by inspecting the files left on disk.
 */
#include "database/frmDatabazaZamkov.h"

#include "core/app_context.h"
#include "storage/date_formats.h"
#include "support/fake_clock.h"
#include "support/locale_guard.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Answer = Prompter::Answer;

class DatabaseWindowTest : public ::testing::Test {
protected:
    // Sets the English text table and US locale for each test; it is declared first, so it is in
    // place before anything else is built.
    const LocaleGuard locale_{QLocale(QLocale::English, QLocale::UnitedStates)};

    DatabaseWindowTest()
    {
        ctx.DatabaseDir = tmp.file("DBZamkov");
        ctx.SettingsFile = tmp.file("ModulZOR.INI");
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        // Root.ZM sits at the top and two locks sit two groups down; Yard has a lower-case
        // extension and is still listed as a lock.
        tmp.write("DBZamkov/Root.ZM", "[Inicializacia]\r\nPopis=Root\r\n");
        tmp.write("DBZamkov/A/B/Gate.ZM", "[Inicializacia]\r\nPopis=Gate\r\n");
        tmp.write("DBZamkov/A/B/Yard.zm", "[Inicializacia]\r\nPopis=Yard\r\n");
    }

    // Opens the window on a current lock, with the properties dialog recorded instead of shown.
    std::unique_ptr<frmDatabazaZamkov> open(const QString &currentLock)
    {
        auto w = std::make_unique<frmDatabazaZamkov>(ctx, nullptr);
        w->NazovSuboruZamkov = currentLock;
        // Property requests are only recorded, so no second dialog opens during a test.
        w->openLockProperties = [this](const QString &path) { propertiesOpened << path; };
        w->show();
        return w;
    }
    template <class T> static T *child(QWidget *w, const char *name)
    {
        // Looks the widget up by object name; a missing one fails the test, and the message names
        // it.
        T *found = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QListWidget *list(QWidget *w) { return child<QListWidget>(w, "lstObsahSkupiny"); }
    static QStringList items(QWidget *w)
    {
        QStringList out;
        for (int i = 0; i < list(w)->count(); ++i)
            out << list(w)->item(i)->text();
        return out;
    }
    static QStringList selected(QWidget *w)
    {
        QStringList out;
        for (auto *item : list(w)->selectedItems())
            out << item->text();
        return out;
    }
    // Clears the selection, then selects each entry by exact text; an entry that does not appear
    // exactly once fails the test.
    static void select(QWidget *w, const QStringList &texts)
    {
        list(w)->clearSelection();
        for (const QString &t : texts) {
            const auto found = list(w)->findItems(t, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << t.toStdString();
            found[0]->setSelected(true);
            // NoUpdate moves the current item without changing the selection, so the last entry
            // given also becomes the current item.
            list(w)->setCurrentItem(found[0], QItemSelectionModel::NoUpdate);
        }
    }

    TempDir tmp;
    ScriptedPrompter prompter;
    FakeClock clock;
    AppContext ctx;
    QStringList propertiesOpened;
};

TEST_F(DatabaseWindowTest, OpensOnTheNestedGroupOfTheCurrentLock)
{
    auto w = open(ctx.DatabaseDir + "/A/B/Gate.ZM");
    EXPECT_EQ(w->windowTitle(), LoadText(1600));
    // The group path is shown from the database root, with backslashes, and the current lock is
    // preselected.
    EXPECT_EQ(child<QLabel>(w.get(), "lblRelativnaAdresa")->text(), "\\A\\B");
    EXPECT_EQ(items(w.get()), QStringList({"\\<Superior group>", "Gate", "Yard"}));
    EXPECT_EQ(selected(w.get()), QStringList({"Gate"}));
    EXPECT_EQ(child<QPushButton>(w.get(), "cmdVlastnostiZamku")->text(), LoadText(1602));
    EXPECT_TRUE(child<QPushButton>(w.get(), "cmdUkazSkupinuAleboZamok")->isDefault());
    EXPECT_EQ(child<QTimer>(w.get(), "Timer1")->interval(), 200);
}

TEST_F(DatabaseWindowTest, MissingCurrentLockShowsTheRootWithNothingSelected)
{
    // When the current lock's file is gone, the window falls back to the root, with no selection
    // and an empty path.
    auto w = open(ctx.DatabaseDir + "/A/B/Gone.ZM");
    EXPECT_EQ(child<QLabel>(w.get(), "lblRelativnaAdresa")->text(), "");
    EXPECT_EQ(items(w.get()), QStringList({"\\A", "Root"}));
    EXPECT_TRUE(selected(w.get()).isEmpty());
}

TEST_F(DatabaseWindowTest, EnterGoesDownAndUpAndChoosesALock)
{
    const QString before = ctx.DatabaseDir + "/Root.ZM";
    auto w = open(before);
    select(w.get(), {"\\A"});
    // Enter on a group opens it.
    QTest::keyClick(list(w.get()), Qt::Key_Return);
    EXPECT_EQ(child<QLabel>(w.get(), "lblRelativnaAdresa")->text(), "\\A");
    select(w.get(), {"\\B"});
    const QPoint at = list(w.get())->visualItemRect(list(w.get())->selectedItems()[0]).center();
    QTest::mouseClick(list(w.get())->viewport(), Qt::LeftButton, {}, at); // a double click starts with a press
    QTest::mouseDClick(list(w.get())->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(child<QLabel>(w.get(), "lblRelativnaAdresa")->text(), "\\A\\B");

    // Several entries selected: Show does nothing.
    select(w.get(), {"Gate", "Yard"});
    // Show with more than one entry selected neither closes nor accepts the window.
    child<QPushButton>(w.get(), "cmdUkazSkupinuAleboZamok")->click();
    EXPECT_TRUE(w->isVisible());

    select(w.get(), {"Yard"});
    child<QPushButton>(w.get(), "cmdUkazSkupinuAleboZamok")->click();
    // With one lock selected, the window is accepted with that lock's full path, keeping the
    // extension's case as it is on disk.
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->NazovSuboruZamkov, ctx.DatabaseDir + "/A/B/Yard.zm");
}

TEST_F(DatabaseWindowTest, BackLeavesTheCurrentLockAsItWas)
{
    const QString before = ctx.DatabaseDir + "/Root.ZM";
    auto w = open(before);
    select(w.get(), {"\\A"});
    QTest::keyClick(list(w.get()), Qt::Key_Return);
    // Cancel after moving into a group rejects the dialog and keeps the lock it was opened with.
    child<QPushButton>(w.get(), "cmdCancel")->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(w->NazovSuboruZamkov, before);
}

TEST_F(DatabaseWindowTest, ButtonStatesFollowTheSelection)
{
    auto w = open(ctx.DatabaseDir + "/A/B/Gate.ZM");
    struct Case {
        QStringList selection;
        bool rename, remove, properties;
    };
    // The parent entry can be renamed and removed but has no properties; two selected locks allow
    // only removal.
    const Case cases[] = {
        {{}, false, false, false},
        {{"Gate"}, true, true, true},
        {{"\\<Superior group>"}, true, true, false},
        {{"Gate", "Yard"}, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.join(",").toStdString());
        select(w.get(), c.selection);
        // Called directly, so the states are checked right after the scripted selection.
        w->UpdateButtonStates();
        EXPECT_EQ(child<QPushButton>(w.get(), "cmdPremenovat")->isEnabled(), c.rename);
        EXPECT_EQ(child<QPushButton>(w.get(), "cmdVymazSkupinuAleboZamok")->isEnabled(), c.remove);
        EXPECT_EQ(child<QPushButton>(w.get(), "cmdVlastnostiZamku")->isEnabled(), c.properties);
    }
}

TEST_F(DatabaseWindowTest, F4OpensPropertiesOfTheSelectedLockOnly)
{
    auto w = open(ctx.DatabaseDir + "/A/B/Gate.ZM");
    // F4 with Gate preselected opens its properties; F4 with the parent selected, even when
    // pressed on the Cancel button, opens none.
    QTest::keyClick(list(w.get()), Qt::Key_F4);
    select(w.get(), {"\\<Superior group>"});
    QTest::keyClick(child<QPushButton>(w.get(), "cmdCancel"), Qt::Key_F4);
    EXPECT_EQ(propertiesOpened, QStringList({ctx.DatabaseDir + "/A/B/Gate.ZM"}));
}

TEST_F(DatabaseWindowTest, NewLockIsSelectedAndItsPropertiesOpenAtOnce)
{
    auto w = open(ctx.DatabaseDir + "/A/B/Gate.ZM");
    // The lock is made in the shown group, A/B, and is selected, with its properties opened at
    // once.
    prompter.answerInput("Back door");
    child<QPushButton>(w.get(), "cmdNovyZamok")->click();
    EXPECT_EQ(selected(w.get()), QStringList({"Back door"}));
    EXPECT_EQ(propertiesOpened, QStringList({ctx.DatabaseDir + "/A/B/Back door.ZM"}));

    // A name that cannot be one lock file: nothing selected, no properties.
    prompter.answerInput("../Escape");
    child<QPushButton>(w.get(), "cmdNovyZamok")->click();
    EXPECT_TRUE(selected(w.get()).isEmpty());
    EXPECT_EQ(propertiesOpened.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(ctx.DatabaseDir + "/A/Escape.ZM"));
}

TEST_F(DatabaseWindowTest, RenameSelectsTheNewName)
{
    auto w = open(ctx.DatabaseDir + "/Root.ZM");
    select(w.get(), {"\\A"});
    // The renamed group stays selected under its new name.
    prompter.answerInput("Block A");
    child<QPushButton>(w.get(), "cmdPremenovat")->click();
    EXPECT_EQ(items(w.get()), QStringList({"\\Block A", "Root"}));
    EXPECT_EQ(selected(w.get()), QStringList({"\\Block A"}));
}

// The pressed button is disabled while the list refills; Enter must still do
// what the default button says with the renamed or the next entry.
TEST_F(DatabaseWindowTest, EnterAfterRenameOrDeleteOpensTheSelectedEntry)
{
    // A second lock at the root, so that deleting Root leaves an entry to select next.
    tmp.write("DBZamkov/Side.ZM", "[Inicializacia]\r\nPopis=Side\r\n");
    auto w = open(ctx.DatabaseDir + "/Root.ZM");
    QApplication::setActiveWindow(w.get());
    // Focus followed by Space presses the button from the keyboard, as a user would, so the focus
    // it leaves behind is what the test then checks.
    auto press = [&](const char *button) {
        auto *b = child<QPushButton>(w.get(), button);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    };

    select(w.get(), {"Root"});
    // Deleting asks twice, and both questions are answered Yes.
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    press("cmdVymazSkupinuAleboZamok");
    EXPECT_EQ(items(w.get()), QStringList({"\\A", "Side"}));
    EXPECT_EQ(selected(w.get()), QStringList({"Side"}));
    // Focus returns to the list, so Enter acts on the selected entry rather than on the button
    // just pressed.
    EXPECT_EQ(QApplication::focusWidget(), list(w.get()));

    select(w.get(), {"\\A"});
    prompter.answerInput("Block A");
    press("cmdPremenovat");
    EXPECT_EQ(selected(w.get()), QStringList({"\\Block A"}));
    ASSERT_EQ(QApplication::focusWidget(), list(w.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    // Enter on the renamed group opens it instead of closing the window.
    EXPECT_EQ(child<QLabel>(w.get(), "lblRelativnaAdresa")->text(), "\\Block A");

    // After New lock, Enter opens the new lock instead of asking for another.
    prompter.answerInput("Back door");
    press("cmdNovyZamok");
    EXPECT_EQ(selected(w.get()), QStringList({"Back door"}));
    ASSERT_EQ(QApplication::focusWidget(), list(w.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter on the new lock chooses it: the window closes with that lock's path under the renamed
    // group.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->NazovSuboruZamkov, ctx.DatabaseDir + "/Block A/Back door.ZM");
}

TEST_F(DatabaseWindowTest, DeleteKeyDeletesTheSelectionAndRefusesTheParent)
{
    auto w = open(ctx.DatabaseDir + "/A/B/Gate.ZM");
    select(w.get(), {"\\<Superior group>", "Gate", "Yard"});
    // One answer per message shown: two Yes answers, then Ok. The locks are deleted, while the
    // parent entry and its folder A/B stay.
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    QTest::keyClick(list(w.get()), Qt::Key_Delete);
    EXPECT_EQ(prompter.messageTexts(), QStringList({LoadText(1636), LoadText(1637), LoadText(1638)}));
    EXPECT_EQ(items(w.get()), QStringList({"\\<Superior group>"}));
    EXPECT_TRUE(QDir(ctx.DatabaseDir + "/A/B").exists());
}

TEST_F(DatabaseWindowTest, NewGroupIsListed)
{
    // Opened with no current lock, the window shows the root.
    auto w = open(QString());
    // A backslash in the name makes nested groups; only the top one, North, appears in the root
    // list.
    prompter.answerInput("North\\Floor 1");
    child<QPushButton>(w.get(), "cmdVytvorNovuSkupinu")->click();
    EXPECT_EQ(items(w.get()), QStringList({"\\A", "\\North", "Root"}));
    EXPECT_TRUE(QDir(ctx.DatabaseDir + "/North/Floor 1").exists());
}

TEST_F(DatabaseWindowTest, TheListFollowsLocksAnotherProgramAddsAndDeletes)
{
    auto w = open(ctx.DatabaseDir + "/A/B/Gate.ZM");
    select(w.get(), {"Yard"});
    // Another program, as on another PC: a lock added, the one that was
    // current here deleted.
    const pid_t child = ::fork();
    // The change comes from a separate process, so the window can learn of it only from the file
    // system.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's result travels back in its exit code; _exit skips the exit handlers and
        // static destructors the child would otherwise run.
        const bool added = QFile::rename(tmp.file("DBZamkov/Root.ZM"), ctx.DatabaseDir + "/A/B/Pond.ZM");
        const bool deleted = QFile::remove(ctx.DatabaseDir + "/A/B/Gate.ZM");
        ::_exit(added && deleted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Polls for up to 10 s until the window has refilled itself with no call from the test: the
    // deleted current lock is gone and Pond has been added.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return items(w.get()) == QStringList({"\\<Superior group>", "Pond", "Yard"});
        },
        10000))
        << items(w.get()).join(", ").toStdString();
    // The selected lock survives the refresh.
    EXPECT_EQ(selected(w.get()), QStringList({"Yard"}));
}

} // namespace
