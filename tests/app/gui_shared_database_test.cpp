// The main window while a second program, as on another PC, edits the same
// database: its changes are merged into a save here and shown without one.
#include "app/frmMain.h"
#include "keys/gui_key_list_editor.h"
#include "storage/current_lock.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "support/fake_port.h"
#include "support/program_over_port.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the edit in a process of its own and waits for it to end.
void InAnotherProgram(const std::function<void()> &edit)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        edit();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct SharedDatabaseTest : ProgramOverPort {
    QString lockFile;

    void SetUp() override
    {
        connect(std::make_unique<FakePort>("Com2"));
        lockFile = ctx.DatabaseDir + "/Office.ZM";
        CurrentLock lock;
        lock.NazovSuboruZamkov = lockFile;
        for (int i = 1; i <= 6; ++i)
            lock.keys.append(KeyRecord{
                FixedIdentifier(QString::number(i)), QStringLiteral("Owner %1").arg(i), {}, false, {}, {}, {}});
        ASSERT_TRUE(lock.save(clock));
        IniWrite("Inicializacia", "Popis", "Office", lockFile);
        IniWrite("Inicializacia", "AktualnyZamokSubor", lockFile, ctx.SettingsFile);
    }

    static QStringList owners(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text().left(30).trimmed());
        return out;
    }
};

} // namespace

TEST_F(SharedDatabaseTest, ASaveMergesTheOtherProgramsChangesAndTheListFollowsThem)
{
    frmMain w(ctx);
    w.show();
    ASSERT_EQ(w.lstKluceNaZamku->count(), 6);
    QListWidgetItem *five = w.lstKluceNaZamku->findItems("Owner 5", Qt::MatchStartsWith).front();
    five->setSelected(true);
    w.lstKluceNaZamku->setCurrentItem(five);

    // The other program changes key 3 and adds two keys while this one has
    // the lock open and has not looked at the disk since.
    InAnotherProgram([this] {
        CurrentLock other;
        other.NazovSuboruZamkov = lockFile;
        other.load();
        other.keys[3].Owner = "Owner 3 moved";
        other.keys.append(KeyRecord{FixedIdentifier("7"), "Owner 7", {}, false, {}, {}, {}});
        other.keys.append(KeyRecord{FixedIdentifier("8"), "Owner 8", {}, false, {}, {}, {}});
        FakeClock later;
        other.save(later);
    });
    // Here key 5 is deleted: the save keeps what the other program did.
    prompter.answer(Prompter::Answer::Yes);
    QTest::keyClick(w.lstKluceNaZamku, Qt::Key_Delete);
    EXPECT_EQ(owners(w.lstKluceNaZamku),
              (QStringList{"Owner 1", "Owner 2", "Owner 3 moved", "Owner 4", "Owner 6", "Owner 7", "Owner 8"}));
    EXPECT_EQ(LoadLockFile(lockFile).keys, w.lock.keys);
    EXPECT_EQ(prompter.messageTexts().last(), LoadText(4300).arg(2).arg(1).arg(0));

    // The list follows a change made elsewhere with no save here, keeping
    // the selection.
    QListWidgetItem *two = w.lstKluceNaZamku->findItems("Owner 2", Qt::MatchStartsWith).front();
    w.lstKluceNaZamku->clearSelection();
    two->setSelected(true);
    InAnotherProgram([this] {
        CurrentLock other;
        other.NazovSuboruZamkov = lockFile;
        other.load();
        other.keys.remove(1);
        FakeClock later;
        other.save(later);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.lstKluceNaZamku->count() == 6; }, 10000));
    const QList<QListWidgetItem *> selected = w.lstKluceNaZamku->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected.front()->text().startsWith("Owner 2"));

    // The lock deleted elsewhere: the window no longer offers it.
    InAnotherProgram([this] { QFile::remove(lockFile); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.lstKluceNaZamku->count() == 0; }, 10000));
    EXPECT_EQ(w.lblDBPopis->text(), "");
    EXPECT_FALSE(w.fraKluceNaZamku->isEnabled());
    EXPECT_FALSE(QFile::exists(lockFile));
}
