// The window of conflicting changes: a save that meets another program's
// changes to the same keys shows both versions of each, writes the chosen
// ones with everything else, and writes nothing on Cancel.
#include "core/app_context.h"
#include "keys/gui_lock_save_questions.h"
#include "storage/current_lock.h"
#include "storage/frmZmenyNaInomPC.h"
#include "storage/lock_file.h"
#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

KeyRecord K(int n, const QString &owner)
{
    KeyRecord k;
    // The identifier is "01000000000000" followed by n as two digits, passed through
    // FixedIdentifier.
    k.Identifier = FixedIdentifier(QStringLiteral("01000000000000%1").arg(n, 2, 10, QLatin1Char('0')));
    k.Owner = owner;
    return k;
}

// Lists every key after the empty record at index 0, with a note appended after a slash when there
// is one.
QStringList Owners(const KeyList &keys)
{
    QStringList owners;
    for (qsizetype i = 1; i < keys.size(); ++i)
        owners.append(keys[i].Owner + (keys[i].Note.isEmpty() ? QString() : u'/' + keys[i].Note));
    return owners;
}

// Columns 1 and 2 of each conflict row hold radio buttons. Column 1 is this PC's version and
// column 2 the other PC's version.
QString Choice(QTableWidget *grid, int row, int column)
{
    return static_cast<QRadioButton *>(grid->cellWidget(row, column))->text();
}

} // namespace

TEST(ConflictWindow, RowsShowBothVersionsAndOnlyTheChosenOnesAreWritten)
{
    struct Case {
        const char *what;
        // One choice per conflict row: true keeps A's version, false keeps B's.
        QVector<bool> keepMine; // per row; empty: Cancel
        QStringList written;
    };
    const QStringList theirs{"Owner 1", "Holder from B", "Owner 3", "Owner 4/B's note"};
    // Key 1's note changed only on A, so it is written in every case except Cancel. Keeping A's
    // version of key 4 keeps it deleted, and keeping B's version brings it back with B's note.
    const Case cases[] = {
        {"both of this PC", {true, true}, {"Owner 1/A's own", "Holder from A", "Owner 3"}},
        {"both of the other PC", {false, false}, {"Owner 1/A's own", "Holder from B", "Owner 3", "Owner 4/B's note"}},
        {"one of each", {false, true}, {"Owner 1/A's own", "Holder from B", "Owner 3"}},
        {"cancel", {}, theirs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeClock clock;
        ScriptedPrompter prompter;
        AppContext ctx;
        ctx.prompter = &prompter;
        const QString file = dir.file("Office.ZM");
        // Index 0 holds an empty record, and Owners skips it.
        KeyList keys{KeyRecord{}};
        for (int i = 1; i <= 4; ++i)
            keys.append(K(i, QStringLiteral("Owner %1").arg(i)));
        ASSERT_TRUE(SaveLockFile(file, keys, clock.now()));
        CurrentLock a, b;
        // Both locks load the same file before either one changes, so B's save is unknown to A.
        for (CurrentLock *lock : {&a, &b}) {
            lock->NazovSuboruZamkov = file;
            lock->load();
        }
        // B changes the holder of key 2 and the note of key 4 and saves; A
        // then gives key 2 another holder, deletes key 4 and notes key 1.
        b.keys[2].Owner = "Holder from B";
        b.keys[4].Note = "B's note";
        ASSERT_TRUE(b.save(clock));
        const QByteArray fromB = dir.read("Office.ZM");
        a.keys[2].Owner = "Holder from A";
        a.keys.remove(4);
        a.keys[1].Note = "A's own";

        PromptedLockSaveQuestions questions(ctx, nullptr);
        a.questions = &questions;
        QStringList rows;
        // The runner stands in for showing the dialog. It reads every row, clicks the chosen radio
        // buttons, and then closes the dialog with OK or Cancel.
        questions.setModalRunner([&](QDialog &dialog) {
            auto &window = static_cast<frmZmenyNaInomPC &>(dialog);
            QTableWidget *grid = window.grdKonflikty;
            EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), LoadText(4310));
            for (int r = 0; r < grid->rowCount(); ++r)
                rows << grid->item(r, 0)->text() + " | " + Choice(grid, r, 1) + " | " + Choice(grid, r, 2);
            for (int r = 0; r < c.keepMine.size(); ++r)
                static_cast<QRadioButton *>(grid->cellWidget(r, c.keepMine[r] ? 1 : 2))->click();
            (c.keepMine.isEmpty() ? window.cmdCancel : window.cmdOK)->click();
        });
        // The save reports failure only when the window was cancelled.
        EXPECT_EQ(a.save(clock), !c.keepMine.isEmpty());
        // Only keys 2 and 4 changed on both PCs, so they are the only rows. A's deleted key 4
        // shows as LoadText(4306), and B's version joins owner and note with ", ".
        EXPECT_EQ(rows, (QStringList{K(2, {}).Identifier + " | Holder from A | Holder from B",
                                     K(4, {}).Identifier + " | " + LoadText(4306) + " | Owner 4, B's note"}));
        EXPECT_EQ(Owners(LoadLockFile(file).keys), c.written);
        // After the save, A's list in memory matches what is on disk in every case, Cancel
        // included.
        EXPECT_EQ(a.keys, LoadLockFile(file).keys); // the list shows what is on disk
        if (c.keepMine.isEmpty()) {
            // On Cancel the file stays byte for byte as B saved it.
            EXPECT_EQ(dir.read("Office.ZM"), fromB);
        }
    }
}
