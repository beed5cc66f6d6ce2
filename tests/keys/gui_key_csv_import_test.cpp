/*
 * Tests the CSV import and export windows as KeyListEditor opens them. The fixture saves a lock
 * with two keys and shows them in a bare list and count label. Each test queues file choices and
 * answers on the ScriptedPrompter and handles the dialog in onDialog, which the editor's modal
 * runner calls in place of showing it; when no handler is set, the dialog is rejected. reloaded
 * reads the file through a fresh CurrentLock, so the checks see what was written and not what the
 * editor holds in memory.
 */
#include "core/app_context.h"
#include "keys/gui_key_csv_import.h"
#include "keys/gui_key_list_editor.h"
#include "keys/gui_lock_history.h"
#include "keys/key_test_ids.h"
#include "storage/current_lock.h"
#include "storage/lock_history.h"
#include "storage/windows1250.h"
#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

class KeyCsvWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        lock.NazovSuboruZamkov = dir.file("House.ZM");
        auto *layout = new QVBoxLayout(&window);
        list = new QListWidget(&window);
        count = new QLabel(&window);
        layout->addWidget(list);
        layout->addWidget(count);
        // The three null arguments leave the editor without its add, delete and properties
        // buttons.
        editor = std::make_unique<KeyListEditor>(ctx, lock, list, count, nullptr, nullptr, nullptr, &window);
        editor->setModalRunner([this](QDialog &d) {
            if (onDialog)
                onDialog(d);
            else
                d.reject();
        });
        // Adam has floor "1" and apartment "10", so the import can be seen to update one field and
        // keep the other.
        lock.keys = TestKeyList({TestKey(1, "Adam", "", "1", "10"), TestKey(2, "Bea")});
        ASSERT_TRUE(lock.save(clock));
        editor->VypisKluce();
    }

    KeyList reloaded() const
    {
        CurrentLock other;
        other.NazovSuboruZamkov = lock.NazovSuboruZamkov;
        other.load();
        return other.keys;
    }

    TempDir dir;
    ScriptedPrompter prompter;
    FakeClock clock;
    AppContext ctx;
    CurrentLock lock;
    QWidget window;
    QListWidget *list = nullptr;
    QLabel *count = nullptr;
    std::unique_ptr<KeyListEditor> editor;
    std::function<void(QDialog &)> onDialog;
};

} // namespace

TEST_F(KeyCsvWindowsTest, PreviewShowsTheFileAndItsErrorsAndImportsWithOneSave)
{
    // Windows-1250 with tabs; the holder's column has a heading no rule knows.
    QString badCrc = TestKeyId(9);
    // Changing the last character gives an identifier that fails its CRC check. Its row is
    // expected to show the LoadText(3525) error.
    badCrc[15] = badCrc[15] == u'0' ? u'1' : u'0';
    dir.write("tenants.csv", Windows1250::encode(QString::fromUtf8("Kľúč\tNájomca\tByt\r\n") + TestKeyId(1) +
                                                 QString::fromUtf8("\tAdam\t11\r\n") + TestKeyId(3) +
                                                 QString::fromUtf8("\tŠťastná\t12\r\n") + badCrc + "\tBad\t13\r\n"));
    // First the answer to the file dialog, then the Ok for the message shown after the import.
    prompter.answerFile(dir.file("tenants.csv"));
    prompter.answer(Prompter::Answer::Ok);
    bool shown = false;
    onDialog = [&](QDialog &d) {
        shown = true;
        auto *w = qobject_cast<KeyCsvImportWindow *>(&d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->lblFormat->text(), LoadText(4832).arg(LoadText(4835), LoadText(4839)));
        EXPECT_TRUE(w->chkHeader->isChecked());
        // Nothing maps the holder yet: the new key has none.
        EXPECT_EQ(w->preview().errorCount, 2);
        // Maps the second column to the holder. The summary and the error count are recomputed
        // from this choice.
        w->findChild<QComboBox *>("cboColumn2")->setCurrentIndex(int(KeyColumn::Owner));
        EXPECT_EQ(w->lblSummary->text(), LoadText(4846).arg(1).arg(1).arg(0).arg(1));
        // The row with the bad CRC is red and says why.
        QTableWidgetItem *result = w->tblRows->item(3, 1);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->text().contains(LoadText(3525)));
        EXPECT_EQ(result->foreground().color(), QColor(0xc0, 0x16, 0x1b));
        EXPECT_TRUE(w->cmdImport->isEnabled());
        w->cmdImport->click();
    };
    editor->ImportKeysFromCsv();
    ASSERT_TRUE(shown);
    const KeyList keys = reloaded();
    // The empty record, Adam, Bea and key 3. The bad-CRC row is not imported.
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys[1].ApartmentNumber, "11"); // updated
    EXPECT_EQ(keys[1].Floor, "1");            // not in the file: kept
    EXPECT_EQ(keys[3].Owner, QString::fromUtf8("Šťastná"));
    EXPECT_EQ(prompter.messageTexts().back(), LoadText(4867).arg(1).arg(1));
    EXPECT_EQ(list->count(), 3);

    // The history tells it was an import, and the History window finds it by holder.
    LockHistoryWindow history(prompter, lock.NazovSuboruZamkov, "House");
    history.txtFilter->setText(QString::fromUtf8("stastna"));
    ASSERT_EQ(history.tblHistory->rowCount(), 1);
    EXPECT_EQ(history.tblHistory->item(0, 4)->text(),
              LoadText(4910) + u' ' + TestKeyId(3) + QStringLiteral(" (") + LoadText(4916) + u')');
    history.txtFilter->clear();
    // Newest entries come first, so the top row after clearing the filter is one of the import's
    // lines.
    EXPECT_GE(history.tblHistory->rowCount(), 4); // newest first: the import's lines come before the first save's
    EXPECT_EQ(history.tblHistory->item(0, 4)->text().contains(LoadText(4916)), true);
}

TEST_F(KeyCsvWindowsTest, SkippingExistingKeysAndCancellingWriteNothing)
{
    // A UTF-8 file with semicolons whose only row is a key already on the lock.
    dir.write("same.csv", "Identifier;Holder\r\n" + TestKeyId(1).toUtf8() + ";Adam new\r\n");
    const QByteArray before = dir.read("House.ZM");
    // With the skip option the only row is left out. Cancel writes nothing at all, so either way
    // the file bytes stay the same.
    for (const bool skip : {true, false}) {
        prompter.answerFile(dir.file("same.csv"));
        prompter.answer(Prompter::Answer::Ok);
        onDialog = [&](QDialog &d) {
            auto *w = qobject_cast<KeyCsvImportWindow *>(&d);
            ASSERT_NE(w, nullptr);
            if (skip) {
                w->optSkip->setChecked(true);
                w->cmdImport->click();
            } else {
                w->cmdCancel->click();
            }
        };
        editor->ImportKeysFromCsv();
        EXPECT_EQ(dir.read("House.ZM"), before);
    }
    // Only the skipping pass reports a message. Cancel closes silently.
    EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(4866)});
}

TEST_F(KeyCsvWindowsTest, ExportWritesTheKeysAndDeletingGivenKeysAsksFirst)
{
    prompter.answerFile(dir.file("keys.csv"));
    editor->ExportKeysToCsv();
    const QByteArray csv = dir.read("keys.csv");
    EXPECT_TRUE(csv.contains(TestKeyId(2).toUtf8()));

    prompter.answer(Prompter::Answer::No);
    // The question names the owner. The No keeps both keys, so the reloaded list is the empty
    // record plus two.
    editor->DeleteTheseKeys({lock.keys[2]});
    EXPECT_EQ(reloaded().size(), 3);
    EXPECT_EQ(prompter.prompts.back().text, LoadText(1182) + " Bea ?");
    prompter.answer(Prompter::Answer::Yes);
    // lock.keys[2] is Bea, so after the Yes only Adam remains.
    editor->DeleteTheseKeys({lock.keys[2]});
    ASSERT_EQ(reloaded().size(), 2);
    EXPECT_EQ(reloaded()[1].Owner, "Adam");
}
