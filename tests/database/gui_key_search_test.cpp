/*
 * Drives the key search window and the lock database window through real widget events against a
 * database of three lock files in groups A, B and C, two of which hold the same key under
 * different owners. The fixture puts a scripted prompter, a fake clock and a receive dispatcher
 * into the application context before the window is built, so the tests can observe every message,
 * timer and received line. A search starts when an identifier is typed into the box and the search
 * button is clicked. Timers queued before that click run inside the search and act as a user
 * clicking while the walk is under way.
 */
#include "database/frmDatabazaZamkov.h"
#include "database/frmHladajKluc.h"

#include "core/app_context.h"
#include "serial/receive_dispatcher.h"
#include "sim/sim_util.h"
#include "support/fake_clock.h"
#include "support/qstring_print.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using Answer = Prompter::Answer;

// The identifier shared by the locks in groups A and B; the wrong identifiers below are derived
// from it by length and by its first and last characters.
const QString kId = QString::fromLatin1(sim::makeKeyId(0x01, 0xA1));

// Builds a one-key lock file text; the key's _PCK1, _PO1 and _CB1 values 1, 2 and 3 come back at
// the end of each result line, as in A\Gate\Novak 1 2 3.
QByteArray lockWith(const QString &id, const QByteArray &owner)
{
    return "[Inicializacia]\r\nPopis=x\r\nPocetKlucov=1\r\n1=" + id.toLatin1() + " " + owner +
           "\r\n_PCK1=1\r\n_PO1=2\r\n_CB1=3\r\n";
}

class KeySearchWindowTest : public ::testing::Test {
protected:
    // The context is filled before the window is created because the window takes it at
    // construction; the group C lock holds a different key, so it must never appear in results.
    KeySearchWindowTest()
    {
        ctx.DatabaseDir = tmp.file("DBZamkov");
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        ctx.dispatcher = &dispatcher;
        tmp.write("DBZamkov/A/Gate.ZM", lockWith(kId, "Novak"));
        tmp.write("DBZamkov/B/Yard.ZM", lockWith(kId, "Kovac"));
        tmp.write("DBZamkov/C/Other.ZM", lockWith(QString::fromLatin1(sim::makeKeyId(0x01, 0xB2)), "Other"));
        window = std::make_unique<frmHladajKluc>(ctx);
        window->show();
    }

    QStringList results() const
    {
        QStringList out;
        for (int i = 0; i < window->lstVysledokHladania->count(); ++i)
            out << window->lstVysledokHladania->item(i)->text();
        return out;
    }
    void searchFor(const QString &typed)
    {
        window->txtIdentifikatorKluca->setText(typed);
        QTest::mouseClick(window->cmdHladaj, Qt::LeftButton);
    }
    // True only when the window is back at rest: search button visible and default, stop button
    // hidden and no search running.
    bool idle() const
    {
        return !window->cmdHladaj->isHidden() && window->cmdHladaj->isDefault() &&
               window->cmdPrerusitHladanie->isHidden() && !window->searching();
    }

    TempDir tmp;
    ScriptedPrompter prompter;
    FakeClock clock;
    ReceiveDispatcher dispatcher{clock};
    AppContext ctx;
    std::unique_ptr<frmHladajKluc> window;
};

TEST_F(KeySearchWindowTest, BadIdentifierIsRefusedWithoutSearching)
{
    // Each case must give exactly one message, chosen by the fault: 15 characters is too short, 15
    // plus an appended character is full length with a last character always set to differ from
    // the real one, and a G replaces the first character.
    const struct {
        QString typed;
        int text;
    } cases[] = {
        {kId.left(15), 3521}, {kId.left(15) + (kId.endsWith('0') ? "1" : "0"), 3525}, {"G" + kId.mid(1), 3522}};
    for (const auto &c : cases) {
        // Cleared for each case so the message list holds only that case's message.
        prompter.prompts.clear();
        searchFor(c.typed);
        EXPECT_EQ(prompter.messageTexts(), QStringList({LoadText(c.text)}));
        EXPECT_TRUE(results().isEmpty());
        EXPECT_TRUE(idle());
    }
}

TEST_F(KeySearchWindowTest, ListsEveryLockOrSaysTheKeyWasNotFound)
{
    // Typed in lower case, the identifier still matches both stored keys; the lines come in group
    // order and the log label stays empty after a complete search.
    searchFor(kId.toLower());
    EXPECT_EQ(results(), QStringList({"A\\Gate\\Novak 1 2 3", "B\\Yard\\Kovac 1 2 3"}));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(window->lblLog->text().isEmpty());

    const QString missing = QString::fromLatin1(sim::makeKeyId(0x01, 0xC3));
    // A key held by no lock gives a single line made of two texts around the quoted identifier,
    // shown as makeKeyId returns it and not in the lower case typed.
    searchFor(missing.toLower());
    EXPECT_EQ(results(), QStringList({LoadText(1907) + " \"" + missing + "\" " + LoadText(1908)}));
}

TEST_F(KeySearchWindowTest, CancelKeepsTheLinesFoundSoFar)
{
    // Recorded inside the timer, because by the time searchFor returns the window has already gone
    // back to idle.
    bool searchingState = false;
    // Runs at the first moment the walk lets the window work, right after A/Gate.ZM.
    QTimer::singleShot(0, window.get(), [&] {
        searchingState = !window->cmdPrerusitHladanie->isHidden() && window->cmdPrerusitHladanie->isDefault() &&
                         window->cmdHladaj->isHidden();
        QTest::mouseClick(window->cmdPrerusitHladanie, Qt::LeftButton);
    });
    searchFor(kId);
    EXPECT_TRUE(searchingState);
    // The A line found before the stop stays, followed by one closing line; group B is never
    // reached.
    EXPECT_EQ(results(), QStringList({"A\\Gate\\Novak 1 2 3", LoadText(1906)}));
    EXPECT_TRUE(idle());
}

TEST_F(KeySearchWindowTest, ClosingDuringTheSearchEndsItSilently)
{
    // Closing mid-search must end the walk with no closing line and no message, and must leave the
    // dispatcher no longer routing keys to the window.
    QTimer::singleShot(0, window.get(), [&] { QTest::mouseClick(window->cmdCancel, Qt::LeftButton); });
    searchFor(kId);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(results(), QStringList({"A\\Gate\\Novak 1 2 3"}));
    EXPECT_FALSE(dispatcher.KeySearchOpen);
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(KeySearchWindowTest, TouchedKeyFillsTheBoxWhileTheWindowIsOpen)
{
    // Opening the window registers it with the dispatcher; destroying it must unregister it.
    EXPECT_TRUE(dispatcher.KeySearchOpen);
    // A received key line fills the box with the identifier alone, in the case received, without
    // the two characters after it.
    dispatcher.HandleReceived("K=" + kId.toLower() + "01\r\n");
    EXPECT_EQ(window->txtIdentifikatorKluca->text(), kId.toLower());
    window.reset();
    EXPECT_FALSE(dispatcher.KeySearchOpen);
    dispatcher.HandleReceived("K=" + kId + "01\r\n"); // nothing left to fill
}

TEST_F(KeySearchWindowTest, DoubleClickShowsTheWholeLineAndOffersToOpenTheLock)
{
    // Selects the row, then sends press, release and double click at its centre, the sequence a
    // real double click produces, so the view reports the double click on that item.
    auto doubleClick = [&](int row) {
        auto *item = window->lstVysledokHladania->item(row);
        item->setSelected(true);
        const QRect rect = window->lstVysledokHladania->visualItemRect(item);
        QTest::mousePress(window->lstVysledokHladania->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseRelease(window->lstVysledokHladania->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(window->lstVysledokHladania->viewport(), Qt::LeftButton, {}, rect.center());
    };
    searchFor(kId);
    // No at the offer leaves the window open with nothing chosen; the message repeats the whole
    // result line before the offer text.
    prompter.answer(Answer::No);
    doubleClick(1);
    EXPECT_EQ(prompter.messageTexts(), QStringList({"B\\Yard\\Kovac 1 2 3\n\n" + LoadText(4401)}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->chosenLockFile().isEmpty());

    prompter.prompts.clear();
    // Yes accepts the dialog and hands back the full path of the lock that the line names.
    prompter.answer(Answer::Yes);
    doubleClick(1);
    EXPECT_EQ(window->chosenLockFile(), ctx.DatabaseDir + "/B/Yard.ZM");
    EXPECT_EQ(window->result(), QDialog::Accepted);

    // A line that names no lock is only shown.
    window = std::make_unique<frmHladajKluc>(ctx);
    window->show();
    prompter.prompts.clear();
    searchFor(QString::fromLatin1(sim::makeKeyId(0x01, 0xC3)));
    doubleClick(0);
    ASSERT_EQ(prompter.messageTexts().size(), 1);
    EXPECT_FALSE(prompter.messageTexts().front().contains(LoadText(4401)));
    EXPECT_TRUE(window->chosenLockFile().isEmpty());
}

TEST_F(KeySearchWindowTest, DatabaseWindowImportsIntoTheShownGroup)
{
    // A lock file outside the database holding the same key, to be imported.
    tmp.write("elsewhere/Lobby.ZM",
              "[Inicializacia]\r\nPopis=Lobby\r\nPocetKlucov=1\r\n1=" + kId.toLatin1() + " Novak\r\n");
    frmDatabazaZamkov database(ctx);
    // Setting the current lock file makes the database window open on group A, the group the
    // import goes into.
    database.NazovSuboruZamkov = ctx.DatabaseDir + "/A/Gate.ZM";
    database.show();
    auto *import = database.findChild<QPushButton *>("cmdImportuj");
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isEnabled());
    // Answers are used in order: the file for the open prompt, then Yes and Ok for the prompts
    // that follow it.
    prompter.answerFile(tmp.file("elsewhere/Lobby.ZM"));
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_EQ(prompter.prompts.front().kind, "open");
    QStringList items;
    auto *list = database.findChild<QListWidget *>("lstObsahSkupiny");
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    // The imported lock is listed beside Gate in group A, after the parent entry, and the search
    // button stays enabled.
    EXPECT_EQ(items, QStringList({"\\<Superior group>", "Gate", "Lobby"}));
    EXPECT_EQ(database.findChild<QLabel *>("lblRelativnaAdresa")->text(), "\\A");
    EXPECT_TRUE(database.findChild<QPushButton *>("cmdHladajKluc")->isEnabled());
}

} // namespace
