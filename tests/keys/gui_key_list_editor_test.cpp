/*
 * Tests KeyListEditor on a real QListWidget with its buttons, keys and edit menu, along with the
 * key properties dialog and the layout of a key line. The fixture connects a ReceiveDispatcher to
 * a SimPort over a sim::SimLine, so touch() makes a key arrive as it would from the probe. It
 * saves keys through CurrentLock, and in place of each modal dialog it runs the next queued step,
 * rejecting the dialog once none are left and counting every run in shown. reloaded reads the file
 * on its own, so the tests compare the disk with lock.keys and with the lines on screen.
 */
#include "core/app_context.h"
#include "keys/clipboard_format.h"
#include "keys/frmVlastnostiKluca.h"
#include "keys/frmVlozExistujucehoMajitela.h"
#include "keys/gui_key_line_delegate.h"
#include "keys/gui_key_list_editor.h"
#include "keys/key_test_ids.h"
#include "serial/receive_dispatcher.h"
#include "sim/sim_line.h"
#include "storage/current_lock.h"
#include "storage/key_identifier.h"
#include "support/fake_clock.h"
#include "support/file_size_limit.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>

namespace {

// The simulated lock unit on an in-memory line, so that touched keys reach
// the dispatcher as they would from the probe.
class SimPort : public SerialPort {
public:
    // Joins the dispatcher to the simulated unit: CommInput drains what the line has sent, and
    // CommOutput hands bytes to the line.
    explicit SimPort(sim::SimLine &line) : line_(line) {}
    bool Opened() const override { return true; }
    QByteArray CommInput() override { return line_.takeOutput(); }
    void CommOutput(const QByteArray &bytes) override { line_.receive(bytes); }
    QString portname() const override { return QStringLiteral("sim"); }

private:
    sim::SimLine &line_;
};

// Casts the dialog that the runner received to the key properties dialog, and records a failure if
// it is of another kind.
frmVlastnostiKluca &Props(QDialog &d)
{
    auto *props = qobject_cast<frmVlastnostiKluca *>(&d);
    EXPECT_NE(props, nullptr);
    return *props;
}

class KeyListEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The CRC table is filled before any identifier is made or checked.
        FillCrc8Table();
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        ctx.dispatcher = &dispatcher;
        dispatcher.setPort(&port);
        lock.NazovSuboruZamkov = dir.file("Office.ZM");

        auto *layout = new QVBoxLayout(&window);
        list = new QListWidget(&window);
        // The list's object name is set explicitly here.
        list->setObjectName("lstKluceNaZamku");
        count = new QLabel(&window);
        add = new QPushButton(&window);
        del = new QPushButton(&window);
        props = new QPushButton(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{list, count, add, del, props})
            layout->addWidget(w);
        editor = std::make_unique<KeyListEditor>(ctx, lock, list, count, add, del, props, &window);
        // Each dialog run takes one queued step, so a test writes one step per expected dialog
        // pass in order.
        editor->setModalRunner([this](QDialog &d) {
            ++shown;
            if (steps.empty()) {
                d.reject();
                return;
            }
            auto step = std::move(steps.front());
            steps.pop_front();
            step(d);
        });
        window.resize(700, 400);
        // The window is shown so that isVisible, item rectangles and mouse clicks behave as on
        // screen.
        window.show();
    }

    void setKeys(const KeyList &keys)
    {
        lock.keys = keys;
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

    // The simulated unit reads the identifier, the line advances 5 so that its output is sent, and
    // the dispatcher then handles what arrived.
    void touch(const QString &id)
    {
        simLine.touch(id.toLatin1());
        simLine.advance(5);
        dispatcher.DispatchReceived();
    }

    // Finds a line by its exact KeyLine text and returns null when no line matches. The keys in a
    // test must therefore give distinct lines.
    QListWidgetItem *lineOf(const KeyRecord &key) const
    {
        const auto found = list->findItems(KeyLine(key), Qt::MatchExactly | Qt::MatchCaseSensitive);
        return found.isEmpty() ? nullptr : found.front();
    }

    void click(QListWidgetItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(item, nullptr);
        // Clicks the centre of the item's visual rectangle, so selection follows the view's own
        // mouse handling.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
    }

    QStringList listed() const
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines;
    }

    TempDir dir;
    FakeClock clock;
    ScriptedPrompter prompter;
    sim::SimLine simLine;
    SimPort port{simLine};
    ReceiveDispatcher dispatcher{clock};
    AppContext ctx;
    CurrentLock lock;
    QWidget window;
    QListWidget *list = nullptr;
    QLabel *count = nullptr;
    QPushButton *add = nullptr;
    QPushButton *del = nullptr;
    QPushButton *props = nullptr;
    std::unique_ptr<KeyListEditor> editor;
    std::deque<std::function<void(QDialog &)>> steps;
    int shown = 0;
};

TEST_F(KeyListEditorTest, AddSeriesTakesTouchedKeysCountsOrdinalsAndRefusesDuplicates)
{
    setKeys(TestKeyList({}));
    const QString id1 = TestKeyId(0xA1B2C3), id2 = TestKeyId(0xA1B2C4);

    // First pass in add mode: the add caption, the existing-owner button, and an editable
    // identifier that a touched key fills in.
    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        d.show();
        EXPECT_TRUE(dispatcher.KeyPropertiesOpen);
        EXPECT_EQ(f.cmdAktualizujUdaje->text(), LoadText(1107));
        EXPECT_TRUE(f.cmdVlozExistujuciMajitel->isVisible());
        EXPECT_FALSE(f.txtIdentifikatorKluca->isReadOnly());
        touch(id1);
        EXPECT_EQ(f.txtIdentifikatorKluca->text(), id1);
        f.txtMajitelKluca->setText("Novak");
        f.txtPoradoveCislo->setText("1");
        f.txtPoschodie->setText("2");
        f.cmdAktualizujUdaje->click();
        // Confirming a key hides the dialog, and the series goes on with the next pass.
        EXPECT_FALSE(d.isVisible());
    });
    // Second pass: the identifier is cleared, the owner is kept and selected, the ordinal goes
    // from 1 to 2, and the floor is kept.
    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        // Between the passes the dialog is hidden but still takes touched keys.
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(dispatcher.KeyPropertiesOpen);
        EXPECT_TRUE(f.txtIdentifikatorKluca->text().isEmpty());
        EXPECT_EQ(f.txtMajitelKluca->selectedText(), "Novak");
        EXPECT_EQ(f.txtPoradoveCislo->text(), "2");
        EXPECT_EQ(f.txtPoschodie->text(), "2");
        touch(id2);
        d.show();
        f.cmdAktualizujUdaje->click();
    });
    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        EXPECT_EQ(f.txtPoradoveCislo->text(), "3");
        // id1 was saved by the first pass, so this confirm is refused as a duplicate.
        touch(id1); // already on the lock
        d.show();
        f.cmdAktualizujUdaje->click();
    });
    // The refusal message names the owner and ordinal already holding id1, "Novak 1", and the
    // dialog returns with the entries it was confirmed with.
    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        // Refused: the entries come back as they were.
        EXPECT_EQ(f.txtIdentifikatorKluca->text(), id1);
        EXPECT_EQ(f.txtMajitelKluca->text(), "Novak");
        EXPECT_EQ(f.txtPoradoveCislo->text(), "3");
        d.show();
        f.cmdCancel->click();
    });
    QTest::keyClick(list, Qt::Key_Insert);

    // Four runs: three confirms and the final Cancel. The dispatcher's KeyPropertiesOpen flag is
    // cleared once the series ends.
    EXPECT_EQ(shown, 4);
    EXPECT_FALSE(dispatcher.KeyPropertiesOpen);
    ASSERT_EQ(prompter.messageTexts(), QStringList{LoadText(1173) + " \"Novak 1\""});
    const KeyList saved = reloaded();
    ASSERT_EQ(saved.size(), 3);
    // TestKey takes the owner, then the ordinal, then the floor.
    EXPECT_EQ(saved[1], TestKey(0xA1B2C3, "Novak", "1", "2"));
    EXPECT_EQ(saved[2], TestKey(0xA1B2C4, "Novak", "2", "2"));
    EXPECT_EQ(lock.keys, saved);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(count->text(), LoadText(1151) + ": 2");
    // The key added last is the selected line.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(), KeyLine(saved[2]));
}

TEST_F(KeyListEditorTest, ConfirmChecksTheIdentifierAndTheOwner)
{
    setKeys(TestKeyList({}));
    const QString id = TestKeyId(0xABCDEF);
    QString badCrc = id;
    badCrc[15] = badCrc[15] == u'0' ? u'1' : u'0';

    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        d.show();
        // Too short, not hexadecimal, and bad CRC. Each is refused with its own message, in the
        // order 3521, 3522, 3525, and the dialog stays open.
        for (const QString &typed : {QString("ABC"), QString("0123456789ABCDEG"), badCrc}) {
            f.txtIdentifikatorKluca->setText(typed);
            f.cmdAktualizujUdaje->click();
            EXPECT_TRUE(d.isVisible()) << typed.toStdString();
            EXPECT_FALSE(f.confirmed);
        }
        // A lower-case identifier is accepted and shown in upper case. The owner made only of
        // blanks is refused next, with 3316.
        f.txtIdentifikatorKluca->setText(id.toLower());
        f.txtMajitelKluca->setText("   ");
        f.cmdAktualizujUdaje->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(f.txtIdentifikatorKluca->text(), id);
        f.txtMajitelKluca->setText("  Novak ");
        f.txtPoznamka->setText(" spare ");
        f.chkPravoNaHlasovanie->setChecked(true);
        f.cmdAktualizujUdaje->click();
        EXPECT_TRUE(f.confirmed);
    });
    editor->AddKeys();

    EXPECT_EQ(prompter.messageTexts(), (QStringList{LoadText(3521), LoadText(3522), LoadText(3525), LoadText(3316)}));
    EXPECT_EQ(prompter.prompts.back().icon, Prompter::Icon::Information);
    const KeyList saved = reloaded();
    ASSERT_EQ(saved.size(), 2);
    // The saved owner and note lose their surrounding blanks.
    EXPECT_EQ(saved[1], TestKey(0xABCDEF, "Novak", "", "", "", "spare", true));
}

TEST_F(KeyListEditorTest, PropertiesEditOneKeyWithItsIdentifierFixed)
{
    setKeys(TestKeyList({TestKey(1, "Adam", "1"), TestKey(2, "Bea", "", "3", "12", "old note", true)}));

    // Not exactly one line selected.
    props->click();
    list->selectAll();
    props->click();
    EXPECT_EQ(prompter.messageTexts(), (QStringList{LoadText(1184), LoadText(1184)}));
    EXPECT_EQ(shown, 0);

    // For an existing key the dialog does not take touched keys, keeps the identifier read-only,
    // hides the existing-owner button and shows caption 3315.
    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        d.show();
        EXPECT_FALSE(dispatcher.KeyPropertiesOpen);
        EXPECT_TRUE(f.txtIdentifikatorKluca->isReadOnly());
        EXPECT_FALSE(f.cmdVlozExistujuciMajitel->isVisible());
        EXPECT_EQ(f.cmdAktualizujUdaje->text(), LoadText(3315));
        EXPECT_EQ(f.entries(), EntriesFromKey(lock.keys[2]));
        touch(TestKeyId(99)); // the probe does not reach an existing key
        EXPECT_EQ(f.txtIdentifikatorKluca->text(), TestKeyId(2));
        f.txtPoznamka->setText("new note");
        f.cmdAktualizujUdaje->click();
    });
    list->clearSelection();
    click(lineOf(lock.keys[2]));
    // F4 opens the properties of the selected line.
    QTest::keyClick(list, Qt::Key_F4);

    const KeyList saved = reloaded();
    EXPECT_EQ(saved[2].Note, "new note");
    EXPECT_EQ(saved[2].Floor, "3");
    // Only the edited key changes, and its line is selected again after the list is redrawn.
    EXPECT_EQ(saved[1], lock.keys[1]);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(), KeyLine(saved[2]));
}

// The identifier is read-only here, yet each confirm checks it again. A stored identifier with a
// bad CRC therefore blocks every change until Cancel.
TEST_F(KeyListEditorTest, StoredIdentifierWithBadCrcCannotBeConfirmed)
{
    KeyRecord imported = TestKey(3, "Imported");
    imported.Identifier[15] = imported.Identifier[15] == u'0' ? u'1' : u'0';
    setKeys(TestKeyList({imported}));
    const QByteArray before = dir.read("Office.ZM");

    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        d.show();
        f.txtMajitelKluca->setText("Changed");
        for (int i = 0; i < 3; ++i) {
            f.cmdAktualizujUdaje->click();
            EXPECT_TRUE(d.isVisible());
        }
        f.cmdCancel->click();
        EXPECT_FALSE(d.isVisible());
    });
    // A double-click is a click followed by the double-click event.
    click(list->item(0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());

    // The click and the double-click event together open the dialog only once.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prompter.messageTexts(), QStringList(3, LoadText(3525)));
    // After Cancel the file is byte for byte the same.
    EXPECT_EQ(dir.read("Office.ZM"), before);
    EXPECT_EQ(lock.keys[1], imported);
}

TEST_F(KeyListEditorTest, DeleteAsksAboutTheLineStillSelectedAfterCtrlDeselection)
{
    const KeyRecord a = TestKey(1, "Adam"), b = TestKey(2, "Bea");
    setKeys(TestKeyList({b, a}));
    // Clicking a, then Ctrl-clicking b twice, leaves only a selected while b stays the current
    // item.
    click(lineOf(a));
    click(lineOf(b), Qt::ControlModifier);
    click(lineOf(b), Qt::ControlModifier);
    EXPECT_EQ(list->currentItem(), lineOf(b));

    prompter.answer(Prompter::Answer::Yes);
    QTest::keyClick(list, Qt::Key_Delete);

    ASSERT_EQ(prompter.prompts.size(), 1u);
    // The question is about the selected key, not the current one, and its default answer is No.
    EXPECT_EQ(prompter.prompts[0].text, LoadText(1182) + " Adam ?");
    EXPECT_EQ(prompter.prompts[0].buttons, Prompter::Buttons::YesNoCancel);
    EXPECT_EQ(prompter.prompts[0].defaultButton, Prompter::Answer::No);
    EXPECT_EQ(reloaded(), TestKeyList({b}));
    EXPECT_EQ(listed(), QStringList{KeyLine(b)});
    EXPECT_EQ(count->text(), LoadText(1151) + ": 1");
}

// What is pasted loses its blanks before the 16-character limit applies.
TEST(KeyPropertiesDialog, PastedIdentifierIsTrimmedBeforeItIsCut)
{
    ScriptedPrompter prompter;
    const KeyList keys{KeyRecord{}};
    // The key list holds only the empty record.
    frmVlastnostiKluca dialog(keys, &prompter, nullptr, nullptr);
    QLineEdit *box = dialog.txtIdentifikatorKluca;
    const QString id = TestKeyId(0xC0FFEE);
    QString grouped;
    // Writes the identifier as eight two-character groups joined by dashes.
    for (int i = 0; i < 16; i += 2)
        grouped += (i ? "-" : "") + id.mid(i, 2);
    const struct {
        QString pasted, kept;
    } cases[] = {
        {"   " + id + "  ", id}, {"\t" + id + "\n", id}, {id, id}, {id + "FF", id}, {"  " + grouped + "  ", grouped}};
    for (const auto &c : cases) {
        box->clear();
        QGuiApplication::clipboard()->setText(c.pasted);
        box->paste();
        EXPECT_EQ(box->text(), c.kept) << c.pasted.toStdString();
    }
    box->clear();
    // A typed leading blank is dropped too.
    QTest::keyClicks(box, " " + id.left(4));
    EXPECT_EQ(box->text(), id.left(4));
}

TEST_F(KeyListEditorTest, AFailedSaveIsReportedAndTheListShowsTheFile)
{
    const KeyRecord a = TestKey(1, "Adam"), b = TestKey(2, "Bea");
    setKeys(TestKeyList({a, b}));
    const QByteArray before = dir.read("Office.ZM");

    // The disk fills up while the list without Adam is saved.
    click(lineOf(a));
    prompter.answer(Prompter::Answer::Yes);
    // While fullDisk is in force, the save of the list without Adam fails, reported as EFBIG.
    // lift() ends the limit afterwards.
    FileSizeLimit fullDisk(64);
    QTest::keyClick(list, Qt::Key_Delete);
    fullDisk.lift();

    ASSERT_EQ(prompter.prompts.size(), 2u);
    // The error names the lock file and gives the system's text for the failure.
    EXPECT_EQ(prompter.prompts[1].text,
              LoadText(3710) + "\n\"" + lock.NazovSuboruZamkov + "\"\n" + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(prompter.prompts[1].icon, Prompter::Icon::Critical);
    // The failed save leaves the file, lock.keys and the list on screen as they were before the
    // delete.
    EXPECT_EQ(dir.read("Office.ZM"), before);
    EXPECT_EQ(lock.keys, TestKeyList({a, b}));
    EXPECT_EQ(listed(), QStringList({KeyLine(a), KeyLine(b)}));
    EXPECT_EQ(count->text(), LoadText(1151) + ": 2");
}

TEST_F(KeyListEditorTest, DeleteRefusalsAndSeveralKeysInListOrder)
{
    setKeys(TestKeyList({}));
    // With no keys, delete refuses with 1180 and properties with 1184.
    del->click();
    props->click();
    EXPECT_EQ(prompter.messageTexts(), (QStringList{LoadText(1180), LoadText(1184)}));

    const KeyRecord a = TestKey(1, "Adam"), b = TestKey(2, "Bea"), c = TestKey(3, "Cyril"), d = TestKey(4, "Dan");
    setKeys(TestKeyList({d, b, c, a}));
    prompter.prompts.clear();
    // With keys but nothing selected, delete refuses with 1181.
    del->click();
    EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(1181)});

    lineOf(b)->setSelected(true);
    lineOf(d)->setSelected(true);
    prompter.prompts.clear();
    prompter.answer(Prompter::Answer::No);
    // Deleting two keys asks a single question, 1183, and the No keeps the file unchanged.
    editor->mnuEditVymaz->trigger();
    EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(1183)});
    EXPECT_EQ(reloaded(), TestKeyList({d, b, c, a}));

    prompter.answer(Prompter::Answer::Yes);
    del->click();
    // The rest is stored in the order of the list on screen.
    EXPECT_EQ(reloaded(), TestKeyList({a, c}));
    EXPECT_EQ(lock.keys, TestKeyList({a, c}));
}

TEST_F(KeyListEditorTest, CopyThreeKeysThenPasteIntoTheSameLockChangesNothing)
{
    const KeyRecord a = TestKey(1, "Adam", "4", "1", "2"), b = TestKey(2, "Bea"),
                    c = TestKey(3, "Cyril", "", "", "", "n", true), d = TestKey(4, "Dan");
    setKeys(TestKeyList({d, c, b, a}));
    // Selects c, a and d. The copy puts them in the clipboard in list order: a, c, d.
    click(lineOf(c));
    click(lineOf(a), Qt::ControlModifier);
    click(lineOf(d), Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);

    const QString text = QGuiApplication::clipboard()->text();
    QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "Klúče v schránke");
    // Ordinal, floor and apartment are not copied, so Adam's block has an empty note and "False".
    EXPECT_EQ(lines.mid(1, 4), (QStringList{a.Identifier, "Adam", "", "False"}));
    EXPECT_EQ(lines.mid(5, 4), (QStringList{c.Identifier, "Cyril", "n", "True"}));
    EXPECT_EQ(lines[9], d.Identifier);

    for (int i = 0; i < 3; ++i)
        prompter.answer(Prompter::Answer::Yes);
    // Each of the three pasted keys is a duplicate, and every Yes keeps the stored key, so the
    // reloaded keys are unchanged.
    clock.advanceMs(60000);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(prompter.prompts.size(), 3u);
    for (const auto &p : prompter.prompts)
        EXPECT_TRUE(p.text.startsWith(LoadText(1186)));
    EXPECT_EQ(reloaded(), TestKeyList({d, c, b, a}));
    EXPECT_EQ(list->count(), 4);
}

TEST_F(KeyListEditorTest, PasteIsAllOrNothing)
{
    const KeyRecord a = TestKey(1, "Adam");
    setKeys(TestKeyList({a}));
    const QByteArray before = dir.read("Office.ZM");

    KeyRecord foreign = TestKey(7, "Ľubomír Šťastný", "9", "3", "14", "poznámka", true);
    const QString good = FormatClipboardKeys({foreign, TestKey(8, "Zora")});
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const QString &bad :
         {QString("Just an ordinary sentence."), good.chopped(2), good.chopped(7) + "Perhaps\r\n"}) {
        clipboard->setText(bad);
        prompter.prompts.clear();
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(1187)});
        EXPECT_EQ(dir.read("Office.ZM"), before);
        EXPECT_EQ(lock.keys, TestKeyList({a}));
    }

    // Nothing to paste is still a paste: the lock is saved with a new change time.
    clipboard->setText(FormatClipboardKeys({}));
    prompter.prompts.clear();
    // The clock moves on so that the save time written for this empty paste differs from the one
    // in before.
    clock.advanceMs(3600 * 1000);
    editor->mnuEditVloz->trigger();
    EXPECT_TRUE(prompter.prompts.empty());
    EXPECT_NE(dir.read("Office.ZM"), before);
    EXPECT_EQ(reloaded(), TestKeyList({a}));

    clipboard->setText(good);
    // No key is a duplicate, so nothing is asked. The foreign key loses its ordinal, floor and
    // apartment, which do not travel.
    editor->mnuEditVloz->trigger();
    EXPECT_TRUE(prompter.prompts.empty());
    const KeyList saved = reloaded();
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved[1], a);
    EXPECT_EQ(saved[2], TestKey(7, "Ľubomír Šťastný", "", "", "", "poznámka", true));
    EXPECT_EQ(saved[3].Owner, "Zora");
    EXPECT_EQ(count->text(), LoadText(1151) + ": 3");
}

TEST_F(KeyListEditorTest, CutKeepsTheClipboardWhenDeletionIsDeclined)
{
    const KeyRecord a = TestKey(1, "Adam"), b = TestKey(2, "Bea");
    setKeys(TestKeyList({a, b}));
    QGuiApplication::clipboard()->setText("something else");
    click(lineOf(b));
    prompter.answer(Prompter::Answer::No);
    // Cut copies first and then asks. Declining the delete keeps the copied text in the clipboard
    // and both keys in the file.
    QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(1182) + " Bea ?"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), FormatClipboardKeys({b}));
    EXPECT_EQ(reloaded(), TestKeyList({a, b}));

    prompter.answer(Prompter::Answer::Yes);
    editor->mnuEditKopirujVymaz->trigger();
    EXPECT_EQ(reloaded(), TestKeyList({a}));
}

TEST_F(KeyListEditorTest, RightButtonOpensThePopupWithoutTouchingTheSelection)
{
    const KeyRecord a = TestKey(1, "Adam"), b = TestKey(2, "Bea");
    setKeys(TestKeyList({a, b}));
    click(lineOf(a));
    auto *menu = window.findChild<QMenu *>("mnuEdit");
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction *action : menu->actions())
        captions.append(action->text());
    EXPECT_EQ(captions, (QStringList{"Kopiruj", "Kopiruj+Vymaž", "Vlož", "Vymaž"}));
    EXPECT_EQ(window.findChild<QAction *>("mnuEditKopiruj")->shortcut(), QKeySequence("Ctrl+C"));

    // Pressing the right button over another line opens the menu and leaves Adam as the only
    // selected line.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, list->visualItemRect(lineOf(b)).center());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem *>{lineOf(a)});
    menu->hide();
}

TEST_F(KeyListEditorTest, PickerTakesAnExistingOwnerWithTheNextOrdinalNumber)
{
    // "Novak" and "NOVAK" share floor 2 and apartment 5.
    setKeys(
        TestKeyList({TestKey(1, "Novak", "1", "2", "5"), TestKey(2, "NOVAK", "7", "2", "5"), TestKey(3, "Office")}));
    steps.push_back([&](QDialog &d) {
        frmVlastnostiKluca &f = Props(d);
        d.show();
        // The picker opens a nested dialog, which takes the second step before this click returns.
        // The checks after it therefore see the owner that was picked.
        f.cmdVlozExistujuciMajitel->click();
        EXPECT_EQ(f.txtMajitelKluca->text(), "Novak");
        EXPECT_EQ(f.txtPoschodie->text(), "2");
        EXPECT_EQ(f.txtCisloBytu->text(), "5");
        // The picked owner's floor and apartment are filled in, and the ordinal number becomes 2.
        EXPECT_EQ(f.txtPoradoveCislo->text(), "2");
        f.cmdCancel->click();
    });
    steps.push_back([&](QDialog &d) {
        auto *picker = qobject_cast<frmVlozExistujucehoMajitela *>(&d);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), LoadText(3400));
        QStringList entries;
        for (int i = 0; i < picker->lstExistujuciMajitelia->count(); ++i)
            entries.append(picker->lstExistujuciMajitelia->item(i)->text());
        // The two spellings of Novak with the same floor and apartment appear as one entry with
        // the first spelling, followed by floor and apartment.
        EXPECT_EQ(entries, (QStringList{"Novak - 2 5", "Office"}));
        picker->cmdOK->click(); // nothing selected yet
        EXPECT_EQ(prompter.messageTexts(), QStringList{LoadText(3403)});
        EXPECT_EQ(prompter.prompts.back().icon, Prompter::Icon::Warning);
        picker->lstExistujuciMajitelia->item(0)->setSelected(true);
        picker->cmdOK->click();
    });
    add->click();
    EXPECT_EQ(shown, 2);
    // Cancel in the key dialog adds nothing, so the lock still holds the empty record and three
    // keys.
    EXPECT_EQ(reloaded().size(), 4);
}

} // namespace

namespace {

TEST_F(KeyListEditorTest, RealModalDialogsReturnWhenTheyHide)
{
    setKeys(TestKeyList({}));
    // An empty runner lets the dialogs really run modal, so answer polls every millisecond until
    // one is active.
    editor->setModalRunner({});
    const QString id = TestKeyId(0xBEEF);
    int passes = 0;
    std::function<void()> answer = [&] {
        auto *f = qobject_cast<frmVlastnostiKluca *>(QApplication::activeModalWidget());
        if (!f) {
            QTimer::singleShot(1, answer);
            return;
        }
        if (passes++ == 0) {
            touch(id);
            f->txtMajitelKluca->setText("Eva");
            // Return triggers the default button and confirms the first key. Escape ends the
            // series on the second pass.
            QTest::keyClick(f->txtMajitelKluca, Qt::Key_Return); // the default button
        } else {
            QTest::keyClick(f, Qt::Key_Escape);
        }
        if (passes < 2)
            QTimer::singleShot(1, answer);
    };
    QTimer::singleShot(1, answer);
    editor->AddKeys();
    // AddKeys returns only after the dialog hides for the last time, which is after both passes.
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(reloaded(), TestKeyList({TestKey(0xBEEF, "Eva")}));
}

TEST_F(KeyListEditorTest, TenThousandKeys)
{
    // Every lookup from a line to its key goes through one index per operation;
    // a scan per line would make these steps take minutes.
    const int kN = 10000;
    KeyList keys{KeyRecord{}};
    for (int i = 0; i < kN; ++i)
        keys.append(TestKey(5000 + i, QString("Owner %1").arg(kN - 1 - i), QString::number(i % 3)));
    setKeys(keys);
    ASSERT_EQ(list->count(), kN);

    list->selectAll();
    editor->CopyKeys();
    // The header line plus four lines per key.
    EXPECT_EQ(QGuiApplication::clipboard()->text().count("\r\n"), 1 + 4 * kN);

    list->clearSelection();
    lineOf(keys[1])->setSelected(true);
    lineOf(keys[kN])->setSelected(true);
    prompter.answer(Prompter::Answer::Yes);
    editor->DeleteKeys();
    const KeyList saved = reloaded();
    // Two keys deleted from kN leaves kN - 2 keys, plus the empty record.
    ASSERT_EQ(saved.size(), kN - 1);
    EXPECT_EQ(saved[1].Owner, "Owner 1"); // list order: "Owner 0" was the last key, now deleted
    EXPECT_EQ(list->count(), kN - 2);
}

} // namespace

// However long the note and however narrow the list, each row shows the whole
// identifier at its right edge and cuts the rest of the line before it.
TEST(KeyLineLayout, KeepsTheIdentifierWholeAtTheRightEdge)
{
    // A fixed identifier replaces the last 16 characters of each line, so the expected text is
    // known.
    const QString id = QStringLiteral("01112C1B0A00004E");
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString shortLine = KeyLine(TestKey(1, QString::fromUtf8("Ďurčo Ľubomír"), "1", "1", "3", ""));
    const QString longLine = KeyLine(TestKey(1, QString::fromUtf8("Ďurčo Ľubomír"), "1", "1", "3", QString(60, u'n')));
    for (const QString &line : {shortLine, longLine}) {
        for (int width : {300, 500, 900}) {
            const QRect row(4, 0, width, 20);
            // Each row starts at x = 4 and is 300, 500 or 900 pixels wide. The identifier must end
            // at the row's right edge, and the rest must fit before it and keep its start.
            const KeyLineLayout layout = LayOutKeyLine(line.left(line.size() - 16) + id, metrics, row);
            EXPECT_EQ(layout.identifier, id);
            EXPECT_EQ(layout.identifierRect.right(), row.right()) << width;
            EXPECT_GE(layout.identifierRect.width(), metrics.horizontalAdvance(id)) << width;
            EXPECT_LT(layout.restRect.right(), layout.identifierRect.left()) << width;
            EXPECT_LE(metrics.horizontalAdvance(layout.rest), layout.restRect.width()) << width;
            EXPECT_TRUE(layout.rest.startsWith(QString::fromUtf8("Ďur"))) << layout.rest.toStdString();
        }
    }
}
