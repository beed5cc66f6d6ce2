/*
 * Tests the lock properties dialog, which reads the Inicializacia entries of one lock file into
 * its boxes and writes them back, to the lock and partly to the settings file, only once something
 * was edited. Each test writes a seven-key lock, opens the dialog through open() and reaches
 * widgets by object name through child(). A US English locale is held for the whole fixture so
 * dates read and written keep the month/day form used in kLock, and a fake clock fixes the change
 * time stamped on save. Edits made on another PC meanwhile are shown through the replaceable
 * showConflicts hook, which lets the test read and answer the conflict grid.
 */
#include "storage/frmUdajeOZamku.h"
#include "storage/frmZmenyNaInomPC.h"

#include "core/app_context.h"
#include "storage/date_formats.h"
#include "storage/profile_file.h"
#include "support/fake_clock.h"
#include "support/locale_guard.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every entry the dialog shows, with blanks around the location so the test can see them trimmed
// on reading.
const QByteArray kLock =
    "[Inicializacia]\r\nPopis=Office 12\r\nPocetKlucov=7\r\nDatumInstalacie=3/1/2026\r\n"
    "UmiestnenieZOR=  Hall \r\nVerziaZOR=12V 1k\r\nHlasovaciMod=ano\r\nMenoProgramatoraZOR=Jano\r\n"
    "KontaktnaOsoba=Eva\r\nCasArchivovania=3/2/2026 9:00:00 AM\r\nCasPoslednejAktualizacie=\r\n"
    "CasPoslednejZmenyVUdajoch=3/3/2026 8:00:00 AM\r\n"
    // The seven keys the count names: a lock whose keys are missing is a file
    // caught in the middle of a save, which is never merged.
    "1=0100000000000001 A\r\n2=0100000000000002 B\r\n3=0100000000000003 C\r\n4=0100000000000004 D\r\n"
    "5=0100000000000005 E\r\n6=0100000000000006 F\r\n7=0100000000000007 G\r\n";

class LockPropertiesTest : public ::testing::Test {
protected:
    // Constructed as the first member, so the locale is in place before anything reads or formats
    // a date, and restored when the test ends.
    const LocaleGuard locale_{QLocale(QLocale::English, QLocale::UnitedStates)};

    LockPropertiesTest()
    {
        ctx.SettingsFile = tmp.file("ModulZOR.INI");
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        tmp.write("Office 12.ZM", kLock);
    }
    // The file name is set after construction and before show(), and the boxes are already filled
    // when this returns.
    std::unique_ptr<frmUdajeOZamku> open(const QString &name = "Office 12.ZM")
    {
        auto d = std::make_unique<frmUdajeOZamku>(ctx, nullptr);
        d->NazovSuboruZamkov = tmp.file(name);
        d->show();
        return d;
    }
    // Looks up a named child and records a failure naming it when absent, so a renamed widget
    // shows up by name in the report.
    template <class T> static T *child(QWidget *w, const char *name)
    {
        T *found = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString text(QWidget *w, const char *name) { return child<QLineEdit>(w, name)->text(); }
    // Reads one entry back from the lock file on disk, not from the dialog.
    QString lockEntry(const char *key) { return IniRead("Inicializacia", key, tmp.file("Office 12.ZM")); }

    TempDir tmp;
    ScriptedPrompter prompter;
    // The time stamped into CasPoslednejZmenyVUdajoch on save; the test formats it the same way to
    // compare.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(10, 5, 30))};
    AppContext ctx;
};

TEST_F(LockPropertiesTest, ShowsTheEntriesAsRead)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), LoadText(3100));
    EXPECT_EQ(child<QLabel>(d.get(), "lblNazov")->text(), "Office 12");
    EXPECT_EQ(text(d.get(), "txtUmiestnenie"), "Hall"); // the profile format drops the blanks
    EXPECT_EQ(text(d.get(), "txtKontaktnaOsoba"), "Eva");
    EXPECT_EQ(text(d.get(), "txtVerziaZOR"), "12V 1k");
    EXPECT_EQ(text(d.get(), "txtZapisovalProgramoval"), "Jano");
    EXPECT_EQ(text(d.get(), "txtDatumInstalacie"), "3/1/2026");
    EXPECT_EQ(text(d.get(), "txtPoslednaArchivacia"), "3/2/2026 9:00:00 AM");
    EXPECT_EQ(text(d.get(), "txtCasPoslednejZmenyVUdajoch"), "3/3/2026 8:00:00 AM");
    EXPECT_EQ(text(d.get(), "txtPocetKlucov"), "7");
    EXPECT_TRUE(child<QCheckBox>(d.get(), "chkHlasovaciMod")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(d.get(), "txtPocetKlucov")->isReadOnly());
    EXPECT_FALSE(child<QLineEdit>(d.get(), "txtKontaktnaOsoba")->isReadOnly());
    EXPECT_EQ(child<QLabel>(d.get(), "l(7)")->text(), LoadText(3109));
    // Loading the values must not itself count as a change.
    EXPECT_FALSE(d->changed());
}

// Names are the user's: never markup, never wider than the screen; the
// dialog stands in the middle of the screen.
TEST_F(LockPropertiesTest, LongOrMarkupNamesStayPlainAndTheDialogOnTheScreen)
{
    // Two hundred wide characters, enough to overflow the screen width and force elision.
    const QString longName = QString(200, u'W');
    for (const QString &name : {longName, QString("<b>Dom</b>")}) {
        SCOPED_TRACE(name.toStdString());
        tmp.write("Named.ZM", "[Inicializacia]\r\nPopis=" + name.toLatin1() + "\r\n");
        auto d = open("Named.ZM");
        // Lets the dialog finish its layout and placement before the geometry is measured.
        QApplication::processEvents();
        auto *label = child<QLabel>(d.get(), "lblNazov");
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        const QRect screen = d->screen()->availableGeometry();
        EXPECT_LE(d->frameGeometry().width(), screen.width());
        EXPECT_TRUE(screen.contains(d->frameGeometry()));
        // Centred: the frame's centre lies at most two pixels from the screen's, counting both
        // axes together.
        EXPECT_LE((d->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        if (name == longName) {
            // The elided text ends in a horizontal ellipsis character, and the tooltip keeps the
            // whole name.
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
            EXPECT_EQ(label->toolTip(), name);
        } else {
            // Markup is shown as its literal characters.
            EXPECT_EQ(label->text(), name);
        }
    }
}

TEST_F(LockPropertiesTest, WritesOnlyWhenSomethingWasTouched)
{
    using Edit = std::function<void(QWidget *)>;
    // Each case gives a name, what is done to the open dialog, and whether saving must write the
    // files.
    const std::tuple<const char *, Edit, bool> cases[] = {
        {"untouched", [](QWidget *) {}, false},
        {"typed and undone",
         [](QWidget *d) {
             // Typing then deleting a character leaves the text as it was but still counts as an
             // edit, so the save goes ahead.
             auto *box = child<QLineEdit>(d, "txtKontaktnaOsoba");
             box->setFocus();
             box->end(false);
             QTest::keyClick(box, Qt::Key_X);
             QTest::keyClick(box, Qt::Key_Backspace);
         },
         true},
        {"voting mode clicked twice",
         [](QWidget *d) {
             // Two clicks leave the box checked again, yet the lock is still written.
             auto *chk = child<QCheckBox>(d, "chkHlasovaciMod");
             chk->click();
             chk->click();
         },
         true},
    };
    for (const auto &[what, edit, written] : cases) {
        SCOPED_TRACE(what);
        // The lock is restored and the settings file removed each round, so one case's write
        // cannot make the next look written.
        tmp.write("Office 12.ZM", kLock);
        QFile::remove(ctx.SettingsFile);
        auto d = open();
        edit(d.get());
        child<QPushButton>(d.get(), "cmdAktualizujUdaje")->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        if (!written) {
            EXPECT_EQ(tmp.read("Office 12.ZM"), kLock);
            // An untouched save does not even create the settings file.
            EXPECT_FALSE(QFileInfo::exists(ctx.SettingsFile));
            continue;
        }
        // A write stamps the change time from the fake clock and rewrites the untouched values as
        // they were read, HlasovaciMod as TRUE rather than the file's ano.
        EXPECT_EQ(lockEntry("CasPoslednejZmenyVUdajoch"), DateFormats::formatGeneral(clock.now()));
        EXPECT_EQ(lockEntry("HlasovaciMod"), "TRUE");
        EXPECT_EQ(lockEntry("UmiestnenieZOR"), "Hall");
        EXPECT_EQ(lockEntry("KontaktnaOsoba"), "Eva");
        // Location and version are also copied into the settings file.
        EXPECT_EQ(IniRead("Inicializacia", "UmiestnenieZOR", ctx.SettingsFile), "Hall");
        EXPECT_EQ(IniRead("Inicializacia", "VerziaZOR", ctx.SettingsFile), "12V 1k");
    }
}

TEST_F(LockPropertiesTest, EditedTextsAreSavedAndBackWritesNothing)
{
    auto d = open();
    child<QLineEdit>(d.get(), "txtVerziaZOR")->setText("24V 2k");
    child<QCheckBox>(d.get(), "chkHlasovaciMod")->click();
    // Cancel rejects the dialog and leaves the lock byte for byte as it was written.
    child<QPushButton>(d.get(), "cmdCancel")->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(tmp.read("Office 12.ZM"), kLock);

    d = open();
    child<QLineEdit>(d.get(), "txtVerziaZOR")->setText("24V 2k");
    child<QCheckBox>(d.get(), "chkHlasovaciMod")->click();
    // Return in a line edit presses the dialog's default button, the update button here, so this
    // saves.
    QTest::keyClick(child<QLineEdit>(d.get(), "txtUmiestnenie"), Qt::Key_Return); // the default button
    EXPECT_EQ(lockEntry("VerziaZOR"), "24V 2k");
    // A single click unchecks the box, written as FALSE; the read-only key count keeps its value.
    EXPECT_EQ(lockEntry("HlasovaciMod"), "FALSE");
    EXPECT_EQ(lockEntry("PocetKlucov"), "7");
    EXPECT_EQ(IniRead("Inicializacia", "VerziaZOR", ctx.SettingsFile), "24V 2k");
}

TEST_F(LockPropertiesTest, MissingLockFileShowsEmptyBoxesAndIsCreatedOnChange)
{
    tmp.write("NoCount.ZM", "[Inicializacia]\r\nPopis=NoCount\r\n");
    // A lock without PocetKlucov shows 0 keys.
    EXPECT_EQ(text(open("NoCount.ZM").get(), "txtPocetKlucov"), "0");

    // A missing file opens with empty boxes, and the first save creates it.
    auto d = open("Missing.ZM");
    EXPECT_EQ(child<QLabel>(d.get(), "lblNazov")->text(), "");
    EXPECT_EQ(text(d.get(), "txtPocetKlucov"), "0");
    EXPECT_FALSE(child<QCheckBox>(d.get(), "chkHlasovaciMod")->isChecked());
    child<QLineEdit>(d.get(), "txtKontaktnaOsoba")->setText("Eva");
    child<QPushButton>(d.get(), "cmdAktualizujUdaje")->click();
    EXPECT_EQ(IniRead("Inicializacia", "KontaktnaOsoba", tmp.file("Missing.ZM")), "Eva");
}

TEST_F(LockPropertiesTest, AnotherPCsDetailsStayAndTheSameDetailIsChosen)
{
    // The dialog reads the file before the other PC's writes below, so its copy of both entries is
    // out of date.
    auto d = open();
    // Meanwhile another PC sets the contact and the version.
    const QString file = tmp.file("Office 12.ZM");
    IniWrite("Inicializacia", "KontaktnaOsoba", "Eva from B", file);
    IniWrite("Inicializacia", "VerziaZOR", "24V", file);
    const QByteArray theirs = tmp.read("Office 12.ZM");
    child<QLineEdit>(d.get(), "txtKontaktnaOsoba")->setText("Adam");
    child<QLineEdit>(d.get(), "txtUmiestnenie")->setText("Yard");

    // Each row the conflict dialog shows, as field label, this PC's value and the other PC's
    // value.
    QList<QStringList> shown;
    bool cancel = true;
    // The hook is handed the conflict dialog, so the test reads the grid and answers by clicking
    // its buttons.
    d->showConflicts = [&](QDialog &dialog) {
        auto &window = static_cast<frmZmenyNaInomPC &>(dialog);
        QTableWidget *grid = window.grdKonflikty;
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), LoadText(4311));
        for (int r = 0; r < grid->rowCount(); ++r)
            shown.append({grid->item(r, 0)->text(), static_cast<QRadioButton *>(grid->cellWidget(r, 1))->text(),
                          static_cast<QRadioButton *>(grid->cellWidget(r, 2))->text()});
        if (cancel) {
            window.cmdCancel->click();
        } else {
            // Column 2 of the first row, the contact, holds the other PC's choice.
            static_cast<QRadioButton *>(grid->cellWidget(0, 2))->click();
            window.cmdOK->click();
        }
    };
    // Cancel writes nothing and leaves the dialog open with what was typed.
    child<QPushButton>(d.get(), "cmdAktualizujUdaje")->click();
    // Only the contact conflicts: it was changed on both sides, while the location changed only
    // here and the version only on the other PC.
    const QStringList contact{LoadText(3101).trimmed(), "Adam", "Eva from B"};
    EXPECT_EQ(shown, QList<QStringList>{contact});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(tmp.read("Office 12.ZM"), theirs);
    EXPECT_EQ(text(d.get(), "txtKontaktnaOsoba"), "Adam");

    // The other PC's contact chosen: written with this PC's location and the
    // other PC's version, which was not touched here.
    cancel = false;
    child<QPushButton>(d.get(), "cmdAktualizujUdaje")->click();
    // The second save shows the same single conflict again.
    EXPECT_EQ(shown, (QList<QStringList>{contact, contact}));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(lockEntry("KontaktnaOsoba"), "Eva from B");
    EXPECT_EQ(lockEntry("UmiestnenieZOR"), "Yard");
    EXPECT_EQ(lockEntry("VerziaZOR"), "24V");
    // The last message joins two texts with a blank, the second of them trimmed.
    EXPECT_EQ(prompter.messageTexts().last(), LoadText(4313) + " " + LoadText(3103).trimmed());
}

} // namespace
