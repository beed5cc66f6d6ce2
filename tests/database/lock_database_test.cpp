/*
 * Tests LockDatabase, which lists one group of the lock database at a time as entries for
 * subgroups, lock files and a parent entry. It also creates, renames and deletes locks and groups
 * after asking the user through the scripted prompter. The fixture sets a settings file and a US
 * English locale, and its helpers write minimal locks, make groups and look up shown entries by
 * text. Most tests queue the prompter's answers before the call, then check both the messages
 * shown and the whole temporary tree, so a refused operation must leave every path unchanged.
 * Symbolic links placed inside the database check that these operations leave what lies outside
 * untouched, and DeleteTree and VytvorAdresar are tested on their own.
 */
#include "database/lock_database.h"

#include "database_fixture.h"
#include "storage/date_formats.h"
#include "storage/lock_file.h"
#include "storage/lock_history.h"
#include "storage/profile_file.h"
#include "storage/save_copy_names.h"
#include "support/ended_process.h"
#include "support/locale_guard.h"
#include "support/qstring_print.h"
#include "texts/load_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <ostream>
#include <unistd.h>
#include <utime.h>

namespace {

using Answer = Prompter::Answer;

class LockDatabaseTest : public DatabaseFixture {
protected:
    const LocaleGuard locale_{QLocale(QLocale::English, QLocale::UnitedStates)};

    LockDatabaseTest() { ctx.SettingsFile = tmp.file("ModulZOR.INI"); }

    // Writes a lock holding only Popis, which is enough for the list to show it.
    void lock(const QString &relative, const QByteArray &popis = "x")
    {
        tmp.write("DBZamkov/" + relative, "[Inicializacia]\r\nPopis=" + popis + "\r\n");
    }
    void group(const QString &relative) { QDir().mkpath(ctx.DatabaseDir + "/" + relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(ctx.DatabaseDir + "/" + relative); }

    QStringList texts() const
    {
        QStringList out;
        for (const auto &e : db.entries())
            out << e.text;
        return out;
    }
    // Returns the entry with this text; when there is none the expectation fails and entry 0 is
    // returned, so the test can go on.
    const GroupEntry &entry(const QString &text) const
    {
        const int i = db.findEntry(text);
        EXPECT_GE(i, 0) << text.toStdString();
        return db.entries()[std::max(i, 0)];
    }
    // Every path in the temporary folder, to show that nothing appeared or vanished.
    QStringList tree() const { return tmp.tree(); }

    // Declared last, so it is built after the fixture has set up the context it takes.
    LockDatabase db{ctx};
};

// Text of the entry that leads up one level; any group below the root lists it first.
const QString kParent = "\\<Superior group>";

TEST_F(LockDatabaseTest, ListsGroupsAndLocksOfTheShownGroupOnly)
{
    lock("office.zm");
    lock("Lobby.ZM");
    lock("a.b.Zm");
    tmp.write("DBZamkov/readme.txt", "");
    tmp.write("DBZamkov/Lobby.log", "");
    lock(".hidden.ZM");
    // A file named ZM alone has no base name and is not a lock.
    lock("ZM");
    group("Block A");
    group(".trash");
    lock("Block A/inner.ZM");
    ASSERT_EQ(::symlink(tmp.file("outside").toLocal8Bit().constData(),
                        (ctx.DatabaseDir + "/linked").toLocal8Bit().constData()),
              0);

    db.FillGroupList();
    // Groups come first with a leading backslash, then locks without extension, sorted without
    // regard to case; hidden files and folders, other extensions and the link are left out.
    EXPECT_EQ(texts(), QStringList({"\\Block A", "a.b", "Lobby", "office"}));
    EXPECT_EQ(entry("office").fileName, "office.zm");
    EXPECT_EQ(entry("office").kind, GroupEntry::Kind::Lock);
    EXPECT_EQ(entry("\\Block A").kind, GroupEntry::Kind::Group);

    // Showing a group returns no lock file and moves the shown group.
    ASSERT_FALSE(db.show(entry("\\Block A")));
    EXPECT_EQ(db.RelativnyAdresarAktualnejSkupiny, "/Block A");
    EXPECT_EQ(texts(), QStringList({kParent, "inner"}));
    EXPECT_EQ(db.entries()[0].kind, GroupEntry::Kind::Parent);
}

TEST_F(LockDatabaseTest, ShowGoesDownUpAndChoosesLockByItsRealFileName)
{
    group("A/B");
    lock("A/B/door.zm");
    db.FillGroupList();
    db.show(entry("\\A"));
    db.show(entry("\\B"));
    EXPECT_EQ(db.RelativnyAdresarAktualnejSkupiny, "/A/B");
    // A lock entry returns its full path, with the file name's own case.
    EXPECT_EQ(db.show(entry("door")).value_or(""), ctx.DatabaseDir + "/A/B/door.zm");
    db.show(entry(kParent));
    EXPECT_EQ(db.RelativnyAdresarAktualnejSkupiny, "/A");
    db.show(entry(kParent));
    EXPECT_EQ(db.RelativnyAdresarAktualnejSkupiny, "");
    EXPECT_EQ(texts(), QStringList({"\\A"}));
}

TEST_F(LockDatabaseTest, OpensOnTheGroupOfTheCurrentLock)
{
    group("A/B");
    lock("A/B/Gate.ZM");
    lock("Root.ZM");
    group("A/B/Gate"); // a group of the same name must not be the one selected
    ASSERT_EQ(::symlink(tmp.file("outside").toLocal8Bit().constData(),
                        (ctx.DatabaseDir + "/linked").toLocal8Bit().constData()),
              0);
    struct Case {
        QString path;
        QString group;
        QString selected; // empty: nothing selected
    };
    // Each case gives a path, the group openOn must show and the entry it must select; a path it
    // cannot place inside the database shows the root with nothing selected, while a path with ..
    // that still ends inside is resolved.
    const Case cases[] = {
        {ctx.DatabaseDir + "/A/B/Gate.ZM", "/A/B", "Gate"},
        {ctx.DatabaseDir + "/Root.ZM", "", "Root"},
        {ctx.DatabaseDir + "/A/B/Gone.ZM", "", ""}, // no longer exists
        {"", "", ""},
        {tmp.file("outside/keep.ZM"), "", ""},         // outside the database
        {ctx.DatabaseDir + "/linked/keep.ZM", "", ""}, // reached through a link
        {ctx.DatabaseDir + "/A/../Root.ZM", "", "Root"},
        {ctx.DatabaseDir + "/A/B", "", ""}, // a folder, not a lock
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // openOn returns the index of the selected entry, or a negative value when none is
        // selected.
        const int i = db.openOn(c.path);
        EXPECT_EQ(db.RelativnyAdresarAktualnejSkupiny, c.group);
        EXPECT_EQ(i >= 0 ? db.entries()[i].text : QString(), c.selected);
    }
}

TEST_F(LockDatabaseTest, NewLockWritesItsEntriesInOrder)
{
    // The answer is trimmed before it is used for both the file name and Popis.
    prompter.answerInput("  Office 12 ");
    ASSERT_EQ(db.newLock().value_or(""), "Office 12");
    EXPECT_EQ(prompter.prompts.at(0).text, LoadText(1623));
    // A new lock gets every entry in this order, each empty except the name, a zero key count,
    // FALSE voting mode and the install date from the clock in the held locale.
    EXPECT_EQ(tmp.read("DBZamkov/Office 12.ZM"),
              "[Inicializacia]\r\nPopis=Office 12\r\nPocetKlucov=0\r\nDatumInstalacie=3/14/2026\r\n"
              "UmiestnenieZOR=\r\nVerziaZOR=\r\nHlasovaciMod=FALSE\r\nMenoProgramatoraZOR=\r\n"
              "KontaktnaOsoba=\r\nCasArchivovania=\r\nCasPoslednejAktualizacie=\r\n"
              "CasPoslednejZmenyVUdajoch=\r\n");
    EXPECT_TRUE(prompter.messageTexts().isEmpty());
}

TEST_F(LockDatabaseTest, NewLockRefusesADuplicateInTheSameGroupOnly)
{
    // An existing lock whose name differs only in case.
    lock("OFFICE.zm", "OFFICE");
    group("Other");
    db.FillGroupList();
    prompter.answerInput("Office");
    prompter.answer(Answer::Ok);
    prompter.answerInput("Office 2");
    EXPECT_EQ(db.newLock().value_or(""), "Office 2");
    // The duplicate is refused with one message and the name asked again; the existing file is
    // left as it was.
    EXPECT_EQ(prompter.messageTexts(), QStringList({"Office " + LoadText(1625)}));
    EXPECT_EQ(tmp.read("DBZamkov/OFFICE.zm"), "[Inicializacia]\r\nPopis=OFFICE\r\n");

    db.show(entry("\\Other"));
    prompter.answerInput("Office");
    EXPECT_EQ(db.newLock().value_or(""), "Office");
    // The same name is accepted in another group.
    EXPECT_TRUE(exists("Other/Office.ZM"));

    // Cancelling the input, or answering only blanks, creates nothing.
    prompter.answerInputCancel();
    EXPECT_FALSE(db.newLock());
    prompter.answerInput("   ");
    EXPECT_FALSE(db.newLock());
}

TEST_F(LockDatabaseTest, UnsafeNamesCreateNothing)
{
    group("A");
    // Taken before the loop, to show that a refused name creates nothing at all.
    const QStringList before = tree();
    // "A/x" is a nested group but cannot be the name of one lock file.
    const std::pair<QString, bool> names[] = {{"../evil", true},
                                              {"..", true},
                                              {".", true},
                                              {"/tmp/abs", true},
                                              {"A//x", true},
                                              {"A\\", true},
                                              {"A\\..\\..\\evil", true},
                                              {"A/./x", true},
                                              {".hidden", true},
                                              {QString("a") + QChar(0) + "b", true},
                                              {"A/x", false},
                                              {"A\\x", false}};
    for (const auto &[name, badGroup] : names) {
        SCOPED_TRACE(name.toStdString());
        // New lock says why, and asks again (cancelled here).
        prompter.answerInput(name);
        prompter.answer(Answer::Ok);
        prompter.answerInputCancel();
        EXPECT_FALSE(db.newLock());
        EXPECT_EQ(tree(), before);
        // The message is one text formatted with the trimmed name.
        EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(4768).arg(name.trimmed())});
        prompter.prompts.clear();
        if (!badGroup)
            continue;

        prompter.prompts.clear();
        prompter.answerInput(name);
        prompter.answer(Answer::Ok);
        prompter.answerInputCancel();
        EXPECT_FALSE(db.newGroup());
        EXPECT_EQ(tree(), before);
        ASSERT_EQ(prompter.messageTexts().size(), 1);
        // The group message starts with a text, a blank, a newline and the name on its own line;
        // the rest is not checked.
        EXPECT_TRUE(prompter.messageTexts()[0].startsWith(LoadText(1642) + " \n" + name.trimmed() + "\n"));
        prompter.prompts.clear();
    }
}

TEST_F(LockDatabaseTest, NewGroupCreatesNestedLevelsAndAcceptsAnExistingOne)
{
    // Both separators split levels; all three are created, and the root lists only the top one.
    prompter.answerInput("Block A\\Entrance 2/Floor 3");
    EXPECT_TRUE(db.newGroup());
    EXPECT_TRUE(QFileInfo(ctx.DatabaseDir + "/Block A/Entrance 2/Floor 3").isDir());
    EXPECT_EQ(texts(), QStringList({"\\Block A"}));

    // An existing group counts as created and gives no message.
    prompter.answerInput("Block A");
    EXPECT_TRUE(db.newGroup());
    EXPECT_TRUE(prompter.messageTexts().isEmpty());

    // A file in the way is reported and the name asked again, with the last answer offered.
    lock("Plain");
    prompter.answerInput("Plain");
    prompter.answer(Answer::Ok);
    prompter.answerInputCancel();
    EXPECT_FALSE(db.newGroup());
    // The reason given is the system text for a path that already exists.
    EXPECT_EQ(prompter.messageTexts(), QStringList({LoadText(1642) + " \nPlain\n" + ErrorDescription(EEXIST)}));
}

TEST_F(LockDatabaseTest, NewGroupDoesNotFollowALinkOutOfTheDatabase)
{
    ASSERT_EQ(::symlink(tmp.file("outside").toLocal8Bit().constData(),
                        (ctx.DatabaseDir + "/linked").toLocal8Bit().constData()),
              0);
    // The link makes the path leave the database, so nothing is created.
    prompter.answerInput("linked/new");
    EXPECT_FALSE(db.newGroup());
    EXPECT_FALSE(QFileInfo::exists(tmp.file("outside/new")));
}

TEST_F(LockDatabaseTest, NameRule)
{
    // Only the first character varies: ASCII letters and digits pass, while an empty name, a
    // blank, an underscore, a dot, either slash and accented letters fail.
    const std::pair<QString, bool> cases[] = {
        {"9th floor", true},
        {"Lobby", true},
        {"lobby", true},
        {"Z", true},
        {"", false},
        {" Lobby", false},
        {QString::fromUtf8("Čierna"), false},
        {"_x", false},
        {".x", false},
        {"\\x", false},
        {"/x", false},
        {QString::fromUtf8("ábc"), false},
    };
    for (const auto &[name, ok] : cases)
        EXPECT_EQ(KontrolujNazovZamkuAleboSkupiny(name), ok) << name.toStdString();
}

TEST_F(LockDatabaseTest, RenameLockAsksConfirmsAndRewritesPopis)
{
    lock("Lobby.ZM", "Lobby");
    tmp.write("DBZamkov/Lobby.log", "events");
    LockHistoryEntry added;
    added.change = "add";
    added.subject = "0100000000000001";
    ASSERT_TRUE(AppendLockHistoryEntries(ctx.DatabaseDir + "/Lobby.ZM", {added}));
    db.FillGroupList();

    // The same name ends at once; a leading blank is trimmed away.
    prompter.answerInput("Lobby");
    EXPECT_FALSE(db.rename(entry("Lobby")));
    EXPECT_TRUE(prompter.messageTexts().isEmpty());

    // Refused names ask again; No at the question asks again; Yes renames.
    for (const QString &refused : {QString::fromUtf8("Čierna"), QString("_x"), QString("Ab/../../evil")}) {
        prompter.answerInput(refused);
        prompter.answer(Answer::Ok);
    }
    // The leading blanks are trimmed before the question; No asks for the name again.
    prompter.answerInput("  lobby");
    prompter.answer(Answer::No);
    prompter.answerInput("lobby");
    prompter.answer(Answer::Yes);
    EXPECT_EQ(db.rename(entry("Lobby")).value_or(""), "lobby");
    const QString question = LoadText(1633) + " \"Lobby\" " + LoadText(1634) + " \"lobby\"?\n" + LoadText(4766);
    EXPECT_EQ(prompter.messageTexts(),
              QStringList({LoadText(1632), LoadText(1632), LoadText(1632), question, question}));
    // The confirmation defaults to No and offers Yes, No and Cancel.
    EXPECT_EQ(prompter.prompts.back().defaultButton, Answer::No);
    EXPECT_EQ(prompter.prompts.back().buttons, Prompter::Buttons::YesNoCancel);
    // prompts[1] is the input prompt of the second rename; only its opening texts are checked.
    EXPECT_TRUE(prompter.prompts[1].text.startsWith(LoadText(1628) + "\n\n" + LoadText(1629) + "\n"));

    EXPECT_FALSE(exists("Lobby.ZM"));
    // Only the case changes here; the file is moved and Popis rewritten to the new name.
    EXPECT_EQ(IniRead("Inicializacia", "Popis", ctx.DatabaseDir + "/lobby.ZM"), "lobby");
    // The register goes with the lock, whole.
    EXPECT_FALSE(exists("Lobby.log"));
    EXPECT_EQ(tmp.read("DBZamkov/lobby.log"), "events");
    // And its history, which tells of the new name.
    EXPECT_FALSE(exists("Lobby.hist"));
    const QVector<LockHistoryEntry> history = ReadLockHistory(ctx.DatabaseDir + "/lobby.ZM").entries;
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].subject, added.subject);
    // The rename is appended to the history after the existing entry, as a details change of Popis
    // with the old and new values.
    EXPECT_EQ(
        QStringList({history[1].change, history[1].operation, history[1].subject, history[1].before, history[1].after}),
        QStringList({"details", "rename", "Popis", "Lobby", "lobby"}));
    EXPECT_EQ(texts(), QStringList({"lobby"}));

    // Cancel at the question ends without renaming.
    prompter.answerInput("9th floor");
    prompter.answer(Answer::Cancel);
    EXPECT_FALSE(db.rename(entry("lobby")));
    EXPECT_TRUE(exists("lobby.ZM"));
}

TEST_F(LockDatabaseTest, RenameGroupAndRefusals)
{
    group("Old");
    lock("Old/in.ZM");
    group("Taken");
    lock("Taken.ZM", "Taken");
    lock("Other.ZM", "Other");
    db.FillGroupList();

    prompter.answerInput("9th floor");
    // A group rename returns the new entry text with its backslash, and moves what the group
    // holds.
    EXPECT_EQ(db.rename(entry("\\Old")).value_or(""), "\\9th floor");
    EXPECT_TRUE(exists("9th floor/in.ZM"));
    EXPECT_TRUE(prompter.messageTexts().isEmpty()); // no question for groups

    // A name another entry already has (in any case) is not replaced.
    prompter.answerInput("TAKEN");
    prompter.answer(Answer::Ok);
    EXPECT_FALSE(db.rename(entry("\\9th floor")));
    // Renaming the Taken lock to other clashes with Other.ZM once the question is answered Yes,
    // which makes three messages in all.
    prompter.answerInput("other");
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    EXPECT_FALSE(db.rename(entry("Taken")));
    EXPECT_TRUE(prompter.scriptUsedUp());
    EXPECT_EQ(prompter.messageTexts().size(), 3);
    EXPECT_EQ(tmp.read("DBZamkov/Other.ZM"), "[Inicializacia]\r\nPopis=Other\r\n");
    EXPECT_TRUE(exists("9th floor/in.ZM"));
    EXPECT_EQ(tmp.read("DBZamkov/Taken.ZM"), "[Inicializacia]\r\nPopis=Taken\r\n");
    const QString failure =
        LoadText(1635) + " \"9th floor\" " + LoadText(1634) + " \"TAKEN\"\n" + ErrorDescription(EEXIST);
    EXPECT_EQ(prompter.messageTexts().at(0), failure);

    db.show(entry("\\9th floor"));
    prompter.prompts.clear();
    // The parent entry cannot be renamed; a warning comes first and no name is asked for.
    EXPECT_FALSE(db.rename(entry(kParent)));
    EXPECT_EQ(prompter.messageTexts(), QStringList({LoadText(1626)}));
    EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Warning);
}

TEST_F(LockDatabaseTest, RenameOfAVanishedLockReportsTheFailure)
{
    lock("Gone.ZM");
    db.FillGroupList();
    // A copy of the entry, still usable after the file is removed.
    const GroupEntry gone = entry("Gone");
    QFile::remove(ctx.DatabaseDir + "/Gone.ZM");
    prompter.answerInput("Back");
    prompter.answer(Answer::Yes);
    // The move fails and reports the system text for a missing file; nothing is created.
    EXPECT_FALSE(db.rename(gone));
    EXPECT_EQ(prompter.messageTexts().last(),
              LoadText(1635) + " \"Gone\" " + LoadText(1634) + " \"Back\"\n" + ErrorDescription(ENOENT));
    EXPECT_FALSE(exists("Back.ZM"));
}

TEST_F(LockDatabaseTest, DeleteAsksTwiceSkipsTheParentAndKeepsRegisters)
{
    group("G");
    lock("G/One.ZM");
    lock("G/Two.zm");
    tmp.write("DBZamkov/G/One.log", "events");
    group("G/Sub/Deeper");
    lock("G/Sub/Deeper/x.ZM");
    tmp.write("DBZamkov/G/Sub/.hidden", "");
    // A link inside a deleted group goes; what it points to stays.
    ASSERT_EQ(::symlink(tmp.file("outside").toLocal8Bit().constData(),
                        (ctx.DatabaseDir + "/G/Sub/linked").toLocal8Bit().constData()),
              0);
    db.FillGroupList();
    db.show(entry("\\G"));
    const QVector<GroupEntry> all = db.entries();
    ASSERT_EQ(texts(), QStringList({kParent, "\\Sub", "One", "Two"}));

    // Every way of declining: No or Cancel at the first question, or Yes then No or Cancel at the
    // second; each must delete nothing and use up every queued answer.
    const std::vector<std::vector<Answer>> declined = {
        {Answer::No}, {Answer::Cancel}, {Answer::Yes, Answer::No}, {Answer::Yes, Answer::Cancel}};
    for (const auto &answers : declined) {
        for (Answer a : answers)
            prompter.answer(a);
        // The selection includes the parent entry, which removal skips.
        EXPECT_FALSE(db.remove(all));
        EXPECT_TRUE(prompter.scriptUsedUp());
    }
    EXPECT_EQ(texts().size(), 4);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(1636));
    EXPECT_EQ(prompter.prompts[0].defaultButton, Answer::No);
    EXPECT_EQ(prompter.prompts.back().text, LoadText(1637));

    prompter.prompts.clear();
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    EXPECT_TRUE(db.remove(all));
    // After two Yes answers a third message follows the two questions.
    EXPECT_EQ(prompter.messageTexts(), QStringList({LoadText(1636), LoadText(1637), LoadText(1638)}));
    // One, Two and Sub are gone; only the parent entry is left.
    EXPECT_EQ(texts(), QStringList({kParent}));
    // The register beside a deleted lock stays, as does what the link inside Sub pointed to.
    EXPECT_TRUE(exists("G/One.log"));
    EXPECT_TRUE(QFileInfo::exists(tmp.file("outside/keep.ZM")));
    // The history stays too, and its last line says who deleted the lock.
    const QVector<LockHistoryEntry> history = ReadLockHistory(ctx.DatabaseDir + "/G/One.ZM").entries;
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].change, "remove");
    EXPECT_EQ(history[0].subject, "One");
    EXPECT_FALSE(history[0].user.isEmpty());
}

TEST_F(LockDatabaseTest, DeleteOfAVanishedLockOffersRetry)
{
    lock("Gone.ZM");
    lock("Stays.ZM");
    db.FillGroupList();
    const QVector<GroupEntry> selected{entry("Gone")};
    QFile::remove(ctx.DatabaseDir + "/Gone.ZM");
    // Two confirmations, then Yes retries the failed delete and No skips it; the call still
    // reports success.
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes); // try again
    prompter.answer(Answer::No);  // skip
    EXPECT_TRUE(db.remove(selected));
    // The failure names the lock, gives the system text for a missing file and ends with one more
    // text.
    const QString failure = LoadText(1639) + " Gone\n" + ErrorDescription(ENOENT) + "\n" + LoadText(104);
    EXPECT_EQ(prompter.messageTexts(), QStringList({LoadText(1636), LoadText(1637), failure, failure}));
    // The list is filled again and shows only the lock that exists.
    EXPECT_EQ(texts(), QStringList({"Stays"}));
}

// Each entry was a plain folder or file when the list was filled; a link to
// the outside takes its place before the operation runs.
TEST_F(LockDatabaseTest, LinksSwappedInAreNeverFollowed)
{
    tmp.write("outside/inner/In.ZM", "x");
    group("G");
    group("H");
    lock("R.ZM");
    lock("H/In.ZM");
    db.FillGroupList();
    const GroupEntry g = entry("\\G"), r = entry("R");
    // Replaces a folder or file in the database with a link of the same name pointing into
    // outside.
    auto swap = [&](const QString &relative, const QString &target) {
        ASSERT_TRUE(QFile::remove(ctx.DatabaseDir + "/" + relative) ||
                    QDir(ctx.DatabaseDir + "/" + relative).removeRecursively());
        ASSERT_EQ(::symlink(QFile::encodeName(tmp.file(target)).constData(),
                            QFile::encodeName(ctx.DatabaseDir + "/" + relative).constData()),
                  0);
    };
    // What outside holds; each step checks it is unchanged.
    const QStringList outside = QStringList({"/outside", "/outside/inner", "/outside/inner/In.ZM", "/outside/keep.ZM"});
    auto outsideTree = [&] { return tree().filter(QRegularExpression("^/outside")); };

    // Delete of a group: the link goes, nothing behind it.
    swap("G", "outside");
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    // Deleting the swapped group removes only the link.
    EXPECT_TRUE(db.remove({g}));
    EXPECT_FALSE(QFileInfo(ctx.DatabaseDir + "/G").isSymLink());
    EXPECT_EQ(outsideTree(), outside);

    // Rename of a lock: refused, the file outside keeps its name and content.
    swap("R.ZM", "outside/keep.ZM");
    prompter.prompts.clear();
    prompter.answerInput("S");
    prompter.answer(Answer::Yes);
    // Renaming a lock that has become a link is refused with its own reason text.
    EXPECT_FALSE(db.rename(r));
    EXPECT_EQ(prompter.messageTexts().last(),
              LoadText(1635) + " \"R\" " + LoadText(1634) + " \"S\"\n" + LoadText(3711));
    EXPECT_EQ(tmp.read("outside/keep.ZM"), "[Inicializacia]\r\nPopis=keep\r\n");
    EXPECT_FALSE(exists("S.ZM"));

    // The shown group itself swapped: neither a rename nor a delete acts in it.
    db.show(entry("\\H"));
    const GroupEntry in = entry("In");
    // The shown group itself becomes a link after its entries were read.
    swap("H", "outside/inner");
    prompter.prompts.clear();
    prompter.answerInput("Out");
    prompter.answer(Answer::Yes);
    EXPECT_FALSE(db.rename(in));
    EXPECT_TRUE(prompter.messageTexts().last().endsWith("\n" + LoadText(3711)));
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::No); // no second try
    // The delete still returns true once the retry is declined, and nothing outside is removed.
    EXPECT_TRUE(db.remove({entry("In")}));
    EXPECT_EQ(outsideTree(), outside);
}

TEST_F(LockDatabaseTest, ListingRemovesStaleCopiesOfLockSaves)
{
    lock("A.ZM");
    // Save copy names left on this host by a process that has ended; copies of lock files with
    // such names are deleted while listing.
    const QString crashed = QStringLiteral(".zor-%1-%2-Ab12Cd34").arg(ThisHostName()).arg(EndedProcessId());
    const QString running =
        QStringLiteral(".zor-%1-%2-Ab12Cd34").arg(ThisHostName()).arg(QCoreApplication::applicationPid());
    const QStringList gone = {"A.ZM" + crashed, "B.zm" + crashed};
    // Kept: a copy of a file that is not a lock, one of this running process, one naming another
    // host and process, and names lacking the full pattern.
    const QStringList kept = {"Notes.txt" + crashed, "A.ZM" + running, "A.ZM.zor-PC-Sklad-7-Ab12Cd34", "A.ZM.Ab12Cd",
                              "A.ZM.zaloha"};
    for (const QString &name : gone + kept)
        tmp.write("DBZamkov/" + name, "half");
    db.FillGroupList();
    for (const QString &name : gone)
        EXPECT_FALSE(exists(name)) << qPrintable(name);
    for (const QString &name : kept)
        EXPECT_TRUE(exists(name)) << qPrintable(name);
    // The copies are never listed as locks.
    EXPECT_EQ(texts(), QStringList({"A"}));
}

TEST_F(LockDatabaseTest, NamesTheCodePageCannotHoldAreRefused)
{
    lock("Lobby.ZM", "Lobby");
    db.FillGroupList();
    const QStringList before = tree();
    const QString name = QString::fromUtf8("Señor Ωmega ñ 😀");
    // The refused characters follow the text once each, in the order they first appear.
    const QString refused = LoadText(3712) + QString::fromUtf8(" ñΩ😀");

    prompter.answerInput(name);
    prompter.answer(Answer::Ok);
    prompter.answerInputCancel();
    EXPECT_FALSE(db.newLock());
    prompter.answerInput(name);
    prompter.answer(Answer::Ok);
    prompter.answerInputCancel();
    EXPECT_FALSE(db.newGroup());
    prompter.answerInput(name);
    prompter.answer(Answer::Ok);
    prompter.answerInputCancel();
    EXPECT_FALSE(db.rename(entry("Lobby")));

    // Each of the three operations refuses with the same message and asks again, cancelled here.
    EXPECT_EQ(prompter.messageTexts(), QStringList(3, refused));
    EXPECT_EQ(tree(), before);
    // Letters of the code page are welcome.
    prompter.answerInput(QString::fromUtf8("Šťastná Ďurčová"));
    // Accented Slovak letters are accepted.
    EXPECT_EQ(db.newLock().value_or(""), QString::fromUtf8("Šťastná Ďurčová"));
}

TEST(DeleteTreeTest, RemovesLinksNotTheirTargets)
{
    TempDir tmp;
    tmp.write("target/file", "x");
    tmp.write("tree/a/b/c", "x");
    ASSERT_EQ(
        ::symlink(tmp.file("target").toLocal8Bit().constData(), tmp.file("tree/a/dirlink").toLocal8Bit().constData()),
        0);
    ASSERT_EQ(::symlink(tmp.file("target").toLocal8Bit().constData(), tmp.file("toplink").toLocal8Bit().constData()),
              0);

    // Deleting a link removes the link itself; deleting a tree with a link inside leaves the
    // target's file.
    EXPECT_TRUE(DeleteTree(tmp.file("toplink")).ok);
    EXPECT_TRUE(DeleteTree(tmp.file("tree")).ok);
    EXPECT_FALSE(QFileInfo::exists(tmp.file("tree")));
    EXPECT_EQ(tmp.read("target/file"), "x");

    // A second delete of the removed tree fails with ENOENT.
    const DeleteResult missing = DeleteTree(tmp.file("tree"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(VytvorAdresarTest, CreatesLevelsAndTreatsAnExistingFolderAsSuccess)
{
    TempDir tmp;
    // VytvorAdresar returns 0 or an errno value; it makes every missing level and treats an
    // existing folder as success.
    EXPECT_EQ(VytvorAdresar(tmp.file("a/b/c")), 0);
    EXPECT_TRUE(QFileInfo(tmp.file("a/b/c")).isDir());
    EXPECT_EQ(VytvorAdresar(tmp.file("a/b")), 0);
    tmp.write("file", "");
    EXPECT_EQ(VytvorAdresar(tmp.file("file")), EEXIST);
    // A file inside the path gives ENOTDIR, and a file at the path gives EEXIST.
    EXPECT_EQ(VytvorAdresar(tmp.file("file/sub")), ENOTDIR);
}

} // namespace

namespace {

// A name longer than the file system allows: each operation ends with its own
// message and leaves the tree as it was.
TEST_F(LockDatabaseTest, NamesTheFileSystemRefuses)
{
    // Longer than the file system accepts, as the ENAMETOOLONG texts below show.
    const QString tooLong = "L" + QString(300, u'o');
    lock("Lobby.ZM", "Lobby");
    db.FillGroupList();
    const QStringList before = tree();

    // New lock reports the failed save once and does not ask again, so no Ok or cancel is queued.
    prompter.answerInput(tooLong);
    EXPECT_FALSE(db.newLock());

    prompter.answerInput(tooLong);
    prompter.answer(Answer::Ok);
    prompter.answerInputCancel();
    EXPECT_FALSE(db.newGroup());

    // Rename first asks its question, answered Yes, and then reports the failure.
    prompter.answerInput(tooLong);
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Ok);
    EXPECT_FALSE(db.rename(entry("Lobby")));

    EXPECT_EQ(tree(), before);
    const QStringList messages = prompter.messageTexts();
    // Four messages: the lock save failure, the group failure, the rename question and the rename
    // failure.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0], LockNotSavedText(ctx.DatabaseDir + "/" + tooLong + ".ZM", ErrorDescription(ENAMETOOLONG)));
    EXPECT_EQ(messages[1], LoadText(1642) + " \n" + tooLong + "\n" + ErrorDescription(ENAMETOOLONG));
    EXPECT_TRUE(messages[2].startsWith(LoadText(1633)));
    EXPECT_EQ(messages[3], LoadText(1635) + " \"Lobby\" " + LoadText(1634) + " \"" + tooLong + "\"\n" +
                               ErrorDescription(ENAMETOOLONG));
}

} // namespace
