/*
 * Tests the register viewer window, its search dialog and its print dialog. The register files are
 * written in Windows-1250 into a temporary folder, next to a lock file whose Popis gives the
 * lock's name. The fixture wires an AppContext to a scripted prompter, a fake clock and a settings
 * file, so messages are recorded rather than shown and answers come from the test. Dialogs the
 * viewer opens go through its runDialog hook, and printing goes through the print dialog's print
 * hook, so a test can fill in a dialog or capture the printout. Page movement is read back through
 * pager().page(), taking the number that ends each event.
 */
#include "register/frmHladajVLogger.h"
#include "register/frmLoggerViewer.h"
#include "register/frmTlacZaznamnikDlg.h"
#include "register/gui_print.h"
#include "register/gui_register_page_view.h"
#include "register/register_printout.h"
#include "storage/date_formats.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "support/fake_clock.h"
#include "support/locale_guard.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

class RegisterViewerTest : public ::testing::Test {
protected:
    // Declared first, so the Slovak locale is in place before the other members are built and
    // holds for the whole test. The d.M.yyyy dates then parse and print the same everywhere.
    const LocaleGuard locale_{QLocale(QLocale::Slovak, QLocale::Slovakia)};

    RegisterViewerTest()
    {
        // Remembered search options are read from and written to this file, which keeps them
        // inside the temporary folder.
        ctx.SettingsFile = tmp.file("ModulZOR.INI");
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        // The viewer is opened with this lock file and reads Popis from its Inicializacia section.
        // The register is the .log file of the same name beside it.
        tmp.write("Dom 12.ZM", Windows1250::encode(QStringLiteral("[Inicializacia]\r\nPopis=Dom Čerešňová 12\r\n")));
    }
    QString lockFile() const { return tmp.file("Dom 12.ZM"); }
    // Each line is encoded in Windows-1250 and ended with CR LF.
    void writeRegister(const QStringList &lines)
    {
        QByteArray bytes;
        for (const QString &l : lines)
            bytes += Windows1250::encode(l) + "\r\n";
        tmp.write("Dom 12.log", bytes);
    }
    // n numbered key events, one a minute from 1.3.2008 8:00.
    static QStringList Numbered(int n)
    {
        QStringList lines;
        for (int i = 1; i <= n; ++i)
            lines << QStringLiteral("1.3.2008\t%1:%2\tOwner %3")
                         .arg(8 + (i - 1) / 60)
                         .arg((i - 1) % 60, 2, 10, QLatin1Char('0'))
                         .arg(i);
        return lines;
    }
    // The event's last space-separated word is taken as its number. Events without a numeric last
    // word count as 0.
    static QList<int> Numbers(frmLoggerViewer &v)
    {
        QList<int> numbers;
        for (const RegisterLine &l : v.pager().page())
            numbers << l.Event.section(QLatin1Char(' '), -1).toInt();
        return numbers;
    }
    // The voting flag is set before load so loading sees it. Returns null when load fails.
    std::unique_ptr<frmLoggerViewer> openViewer(bool voting = false)
    {
        auto v = std::make_unique<frmLoggerViewer>(ctx, lockFile());
        v->HlasovaniePovolene = voting;
        if (!v->load())
            return nullptr;
        return v;
    }

    TempDir tmp;
    ScriptedPrompter prompter;
    // The fake clock stands on 1.3.2008, the same day the print dialog offers as its default
    // range.
    FakeClock clock{QDateTime(QDate(2008, 3, 1), QTime(10, 0))};
    AppContext ctx;
};

} // namespace

TEST_F(RegisterViewerTest, UnusableRegisterGivesTheMessageAndNoWindow)
{
    struct Row {
        const char *name;
        std::function<void()> make;
        bool withReason;
    };
    // Three registers that cannot be used: no file, an empty file, and a folder in its place. Only
    // the empty file gives no reason after the path.
    const Row rows[] = {
        {"missing", [] {}, true},
        {"empty", [this] { tmp.write("Dom 12.log", QByteArray()); }, false},
        {"a directory", [this] { QDir(tmp.path()).mkdir("Dom 12.log"); }, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Removes whatever the previous row left, whether file or folder, so each row starts with
        // no register.
        QFile::remove(tmp.file("Dom 12.log"));
        QDir(tmp.path()).rmdir("Dom 12.log");
        r.make();
        prompter.prompts.clear();
        EXPECT_EQ(openViewer(), nullptr);
        ASSERT_EQ(prompter.prompts.size(), 1u);
        // Every message starts with text 2204, the quoted path and CR LF. A reason, when there is
        // one, follows it.
        const QString expected = LoadText(2204) + " \"" + tmp.file("Dom 12.log") + "\"\r\n";
        EXPECT_TRUE(prompter.prompts[0].text.startsWith(expected)) << qPrintable(prompter.prompts[0].text);
        EXPECT_EQ(prompter.prompts[0].text.size() > expected.size(), r.withReason);
        EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Critical);
    }
}

TEST_F(RegisterViewerTest, JogControlAndKeysMoveThePage)
{
    writeRegister(Numbered(200));
    auto v = openViewer();
    ASSERT_TRUE(v);
    v->show();
    // The viewer opens at the end of the register, so the last shown number is 200 and the first
    // is 200 - step.
    const int size = v->pager().pageSize();
    const int step = v->pager().step();
    ASSERT_GE(size, 6);
    EXPECT_EQ(v->lblDBPopis->text(), LoadText(2203) + " Dom Čerešňová 12");
    EXPECT_EQ(v->lblKriteriaHladania->text(), LoadText(2211) + LoadText(2212));
    EXPECT_EQ(Numbers(*v).first(), 200 - step);
    EXPECT_EQ(Numbers(*v).last(), 200);

    // vscMozgato acts as a jog control. The value set moves the page, then the bar returns to 0,
    // ready for the next move.
    auto jog = [&](int value) {
        v->vscMozgato->setValue(value);
        EXPECT_EQ(v->vscMozgato->value(), 0); // the bar springs back
        return Numbers(*v).first();
    };
    // As traced: -20 goes to the start, +1 moves one line (1 to 2), +10 moves a step, -1 and -10
    // move back by the same, and +20 goes to the end.
    EXPECT_EQ(jog(-20), 1);
    EXPECT_TRUE(v->pager().showsStart());
    EXPECT_EQ(jog(1), 2);
    EXPECT_EQ(jog(10), 2 + step);
    EXPECT_EQ(jog(-1), 1 + step);
    EXPECT_EQ(jog(-10), 1);
    EXPECT_EQ(jog(20), 200 - step);

    // With the focus on the bar, arrows move a line, page keys half a page.
    v->vscMozgato->setFocus();
    // Home, Down, PageDown and Up on the bar repeat the jog moves. PageDown moves the same step as
    // a jog of 10.
    QTest::keyClick(v->vscMozgato, Qt::Key_Home);
    EXPECT_EQ(Numbers(*v).first(), 1);
    QTest::keyClick(v->vscMozgato, Qt::Key_Down);
    EXPECT_EQ(Numbers(*v).first(), 2);
    QTest::keyClick(v->vscMozgato, Qt::Key_PageDown);
    EXPECT_EQ(Numbers(*v).first(), 2 + step);
    QTest::keyClick(v->vscMozgato, Qt::Key_Up);
    EXPECT_EQ(Numbers(*v).first(), 1 + step);
    // Away from the end the page stays full, with pageSize lines.
    EXPECT_EQ(Numbers(*v).size(), size);
    QTest::keyClick(v->vscMozgato, Qt::Key_End);
    EXPECT_EQ(Numbers(*v).last(), 200);

    // Escape on the bar closes the window.
    QTest::keyClick(v->vscMozgato, Qt::Key_Escape);
    EXPECT_FALSE(v->isVisible());
}

TEST_F(RegisterViewerTest, SearchDialogChecksTheDateAsTyped)
{
    // The dialog is built with the date text, the event text and the system-messages box, here
    // unchecked.
    frmHladajVLogger d("1.3.2008", "novak", false);
    EXPECT_EQ(d.txtDatum->text(), "1.3.2008");
    EXPECT_FALSE(d.chkUkazSystemoveSpravy->isChecked());
    // A range is two valid dates with the first no later than the second. 31.2.2008 is not a date,
    // a dangling dash fails, and an empty box is accepted.
    const struct {
        const char *text;
        bool valid;
    } rows[] = {
        {"", true},
        {"1.3.2008", true},
        {"1.3.2008 - 1.3.2008", true},
        {"1.3.2008 - 5.3.2008", true},
        {"5.3.2008 - 1.3.2008", false},
        {"31.2.2008", false},
        {"tomorrow", false},
        {"1.3.2008 -", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        d.txtDatum->setText(QString::fromUtf8(r.text));
        EXPECT_EQ(d.cmdHladaj->isEnabled(), r.valid);
        // Each change of text is checked at once: a valid text keeps the box white and the button
        // enabled, an invalid one turns the box red and disables the button.
        EXPECT_EQ(d.txtDatum->palette().color(QPalette::Base), r.valid ? QColor(Qt::white) : QColor(Qt::red));
    }
}

TEST_F(RegisterViewerTest, EnterSearchesAndTheCriteriaAreApplied)
{
    QStringList lines = Numbered(30);
    // The system line, starting with @, becomes the sixth line, and the search hides it once
    // system messages are off.
    lines.insert(5, "1.3.2008\t8:05\t@ Time of data download");
    lines << "2.3.2008\t9:00\tNovák 31"
          << "3.3.2008\t9:00\tnovák 32";
    writeRegister(lines);
    auto v = openViewer();
    ASSERT_TRUE(v);
    v->show();
    // The hook stands in for running the dialog. It fills the boxes and presses Return in the
    // event box, which must start the search.
    v->runDialog = [](QDialog &dialog) {
        auto &search = static_cast<frmHladajVLogger &>(dialog);
        // The spaces around the range are trimmed before it is stored, as the checks below show.
        search.txtDatum->setText(" 1.3.2008 - 2.3.2008 ");
        search.txtUdalost->setText("NOVÁK / owner 2");
        search.chkUkazSystemoveSpravy->setChecked(false);
        search.show();
        QTest::keyClick(search.txtUdalost, Qt::Key_Return);
    };
    // Return on the jog bar opens the search.
    QTest::keyClick(v->vscMozgato, Qt::Key_Return);
    EXPECT_EQ(v->LogHladanyDatum, "1.3.2008 - 2.3.2008");
    EXPECT_EQ(v->LogHladanaUdalost, "NOVÁK / owner 2");
    EXPECT_EQ(v->lblKriteriaHladania->text(),
              LoadText(2211) + LoadText(2205) + "=\"1.3.2008 - 2.3.2008\"," + LoadText(2208) + "=\"NOVÁK / owner 2\"");
    // After the search the page sits at the end of the matches. Novák 31 is in range, while novák
    // 32, on 3.3.2008, is outside it.
    EXPECT_EQ(Numbers(*v).last(), 31);
    v->vscMozgato->setValue(-20);
    // Slash separates alternatives matched in any case: "owner 2" finds Owner 2 and Owner 20 to
    // 29, and "NOVÁK" finds Novák 31.
    EXPECT_EQ(Numbers(*v), (QList<int>{2, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31}));
    // The unchecked system-messages box is saved to the settings file as FALSE.
    EXPECT_EQ(IniRead("Inicializacia", "UkazSystemoveSpravyVZaznamniku", ctx.SettingsFile), "FALSE");

    // Cancelled search changes nothing; a new window reads the setting back.
    v->runDialog = [](QDialog &dialog) { dialog.reject(); };
    v->Hladaj();
    EXPECT_EQ(v->LogHladanyDatum, "1.3.2008 - 2.3.2008");
    auto again = openViewer();
    // A new viewer reads the system-messages choice back, but it starts with no date criterion.
    EXPECT_FALSE(again->UkazSystemoveSpravy);
    EXPECT_TRUE(again->LogHladanyDatum.isEmpty());
}

TEST_F(RegisterViewerTest, PrintDialogChecksCountsAsksAndPrints)
{
    writeRegister({
        "29.2.2008\t23:59\t@ Time of data processing",
        "1.3.2008\t7:00\t@ Time of data download",
        "1.3.2008\t7:30\tNovák 1\t2",
        "1.3.2008\t8:00\tKováč\t1",
        "bad date\t8:10\tkovac 3\t3", // takes the moment of the line before
        "1.3.2008\t9:00\tHorváth\t0",
        "2.3.2008\t0:00\tNovák 1\t2",
    });
    // With voting on, the last tab-separated field is printed in a Voting column.
    auto v = openViewer(true);
    ASSERT_TRUE(v);
    frmTlacZaznamnikDlg d(ctx, *v);
    EXPECT_EQ(d.objectName(), QString::fromUtf8("frmTlacZaznamníkDlg"));
    // The range offered by default covers the whole of 1.3.2008.
    EXPECT_EQ(d.txtZaciatocnyCas->text(), "1.3.2008 0:00");
    EXPECT_EQ(d.txtKonecnyCas->text(), "1.3.2008 23:59");
    EXPECT_TRUE(d.chkUkazSystemoveSpravy->isChecked());
    QList<QStringList> printed;
    bool printerWorks = true;
    // The hook captures the printout's plain lines and returns printerWorks, in place of the real
    // print dialog's result.
    d.print = [&](const PrintoutLines &p, const QString &) {
        printed << PlainLines(p);
        return printerWorks;
    };
    d.show();

    // The boxes turn yellow while they do not read; the checks stop printing.
    d.txtZaciatocnyCas->setText("1.3.2008 25:00");
    EXPECT_EQ(d.txtZaciatocnyCas->palette().color(QPalette::Base), QColor(Qt::yellow));
    d.TlacLogger();
    d.txtZaciatocnyCas->setText("1.3.2008 0:00");
    EXPECT_EQ(d.txtZaciatocnyCas->palette().color(QPalette::Base), QColor(Qt::white));
    d.txtKonecnyCas->setText("x");
    d.TlacLogger();
    d.txtKonecnyCas->setText("1.3.2008 0:00");
    d.TlacLogger();
    // Each failed check gives its own message and stops printing: an unreadable start, an
    // unreadable end, and an end equal to the start.
    EXPECT_EQ(prompter.messageTexts(), (QStringList{LoadText(3006), LoadText(3007), LoadText(3008)}));
    EXPECT_TRUE(printed.isEmpty());

    // Count, question, and a refusal.
    prompter.prompts.clear();
    d.txtKonecnyCas->setText("1.3.2008 23:59");
    // The count of 3 is the download line, Novák 1 and kovac 3. Kováč does not match kovac here,
    // and the lines of 29.2 and 2.3 lie outside the range.
    d.txtUdalost->setText("novák/kovac");
    prompter.answer(Prompter::Answer::No);
    d.TlacLogger();
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(3016) + " \"Dom Čerešňová 12\" " + LoadText(3017) + "\r\n\r\n" +
                                            LoadText(3001) + ":1.3.2008 0:00\r\n" + LoadText(3002) +
                                            ":1.3.2008 23:59\r\n" + LoadText(3018) + "novák/kovac\r\n" +
                                            LoadText(3019) + "\r\n\r\n" + LoadText(3020) + "3");
    // The question defaults to No, and answering No prints nothing.
    EXPECT_EQ(prompter.prompts[0].defaultButton, Prompter::Answer::No);
    EXPECT_TRUE(printed.isEmpty());

    // Nothing to print.
    prompter.prompts.clear();
    // "/" matches none of the key events, and with system messages off nothing is left, so text
    // 3009 is shown instead of a question.
    d.txtUdalost->setText("/");
    d.chkUkazSystemoveSpravy->setChecked(false);
    prompter.answer(Prompter::Answer::Yes);
    d.TlacLogger();
    EXPECT_EQ(prompter.messageTexts().last(), LoadText(3009));
    EXPECT_TRUE(printed.isEmpty());

    // A cancelled print dialog leaves this one open, without a success message.
    prompter.prompts.clear();
    d.txtUdalost->setText("novák/kovac");
    d.chkUkazSystemoveSpravy->setChecked(true);
    printerWorks = false;
    prompter.answer(Prompter::Answer::Yes);
    // A print that returns false keeps the dialog open, and no message follows the question.
    d.TlacLogger();
    EXPECT_EQ(prompter.prompts.size(), 1u);
    EXPECT_TRUE(d.isVisible());

    printerWorks = true;
    printed.clear();
    prompter.prompts.clear();
    prompter.answer(Prompter::Answer::Yes);
    d.TlacLogger();
    ASSERT_EQ(printed.size(), 1);
    // In the Voting column 2 shows as Yes and 3 as Cancel, and the system line leaves it blank.
    // The unreadable date is printed as it stands.
    EXPECT_EQ(printed[0], (QStringList{
                              "   " + LoadText(2203) + " Dom Čerešňová 12",
                              "",
                              "   Date       Time          Voting        Event",
                              "   1.3.2008   7:00                        Time of data download",
                              "   1.3.2008   7:30          Yes           Novák 1",
                              "   bad date   8:10          Cancel        kovac 3",
                          }));
    // After a successful print, the dialog shows the text 3014 message with the lock's name and
    // closes.
    EXPECT_EQ(prompter.messageTexts().last(), LoadText(3014) + " \"Dom Čerešňová 12\" " + LoadText(3015));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(RegisterViewerTest, PrintoutWithoutVotingReachesAPdf)
{
    writeRegister({"1.3.2008\t7:30\tNovák 1\t2", "1.3.2008\t8:00\t@ Time of data download"});
    auto v = openViewer(false);
    ASSERT_TRUE(v);
    frmTlacZaznamnikDlg d(ctx, *v);
    const QString pdf = tmp.file("register.pdf");
    d.print = [&](const PrintoutLines &p, const QString &) { return PrintToPdf(p, pdf); };
    prompter.answer(Prompter::Answer::Yes);
    d.TlacLogger();
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(LoadText(2203) + " Dom Čerešňová 12")) << qPrintable(text);
    // Novák 1 ends its line, so no value from the fourth field follows it without voting.
    EXPECT_TRUE(text.contains(QRegularExpression("1\\.3\\.2008 +7:30 +Novák 1\\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QRegularExpression("1\\.3\\.2008 +8:00 +Time of data download")));
    // Text 3012 must not appear anywhere in the PDF without voting.
    EXPECT_FALSE(text.contains(LoadText(3012)));
}

// The register goes to the printer as it is read: a register of many pages
// has on every page its number of the whole, the lock's name and the column
// heading, and every line once, in order.
TEST_F(RegisterViewerTest, LongPrintoutHasHeadingsAndNumbersOnEveryPage)
{
    writeRegister(Numbered(200));
    auto v = openViewer(false);
    ASSERT_TRUE(v);
    frmTlacZaznamnikDlg d(ctx, *v);
    const QString pdf = tmp.file("register.pdf");
    // The hook renders straight to a PDF, so the real page breaks and headings are checked.
    d.print = [&](const PrintoutLines &p, const QString &) { return PrintToPdf(p, pdf); };
    prompter.answer(Prompter::Answer::Yes);
    d.TlacLogger();
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QStringList pages =
        QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    const QRegularExpression row(QStringLiteral("1\\.3\\.2008 +\\d+:\\d\\d +Owner (\\d+)\n"));
    int expected = 1;
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(LoadText(4402).arg(i + 1).arg(pages.size())));
        // Every page opens with the lock's description line, and its column heading follows on the
        // page.
        EXPECT_EQ(pages[i].trimmed().section(QLatin1Char('\n'), 0, 0).trimmed(), LoadText(2203) + " Dom Čerešňová 12");
        EXPECT_TRUE(
            pages[i].contains(QRegularExpression(LoadText(3010) + " +" + LoadText(3011) + " +" + LoadText(3013))));
        for (auto it = row.globalMatch(pages[i]); it.hasNext();)
            EXPECT_EQ(it.next().captured(1).toInt(), expected++);
    }
    // Ending at 201 means all 200 lines were printed once and in order.
    EXPECT_EQ(expected, 201);
}

// The wheel moves three lines per notch over the page and over the bar;
// a high-resolution wheel moves a line once its turns add up to a third of a notch.
TEST_F(RegisterViewerTest, WheelMovesThreeLinesPerNotch)
{
    writeRegister(Numbered(200));
    auto v = openViewer();
    ASSERT_TRUE(v);
    v->show();
    QTest::keyClick(v->vscMozgato, Qt::Key_Home);
    ASSERT_EQ(Numbers(*v).first(), 1);
    auto turn = [&](QWidget *over, int delta) {
        const QPoint at = over->rect().center();
        // pixelDelta is zero and angleDelta carries the turn, where 120 units is one notch.
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        return Numbers(*v).first();
    };
    EXPECT_EQ(turn(v->picLogger, -120), 4); // towards the user: later lines
    EXPECT_EQ(turn(v->vscMozgato, -120), 7);
    EXPECT_EQ(turn(v->picLogger, 120), 4);
    // -20 is a sixth of a notch and moves nothing. The second -20 brings the sum to -40, a third
    // of a notch, and moves one line.
    EXPECT_EQ(turn(v->vscMozgato, -20), 4);
    EXPECT_EQ(turn(v->vscMozgato, -20), 5);
    EXPECT_EQ(turn(v->picLogger, 360), 1); // stops at the start
}

TEST_F(RegisterViewerTest, EnterInTheDateBoxGoesToTheDateNotToTheSearch)
{
    writeRegister(Numbered(200));
    auto v = openViewer();
    ASSERT_TRUE(v);
    v->show();
    bool searched = false;
    v->runDialog = [&](QDialog &dialog) {
        searched = true;
        dialog.reject();
    };
    v->txtPrejdiNaDatum->setText("1.3.2008 9:15");
    QTest::keyClick(v->txtPrejdiNaDatum, Qt::Key_Return);
    EXPECT_FALSE(searched);
    ASSERT_FALSE(Numbers(*v).isEmpty());
    EXPECT_EQ(Numbers(*v).first(), 76);         // 8:00 is line 1
    EXPECT_EQ(v->focusWidget(), v->vscMozgato); // the keys move the page again

    // A date that does not read leaves the page where it is.
    v->txtPrejdiNaDatum->setText("31.2.2008");
    QTest::keyClick(v->txtPrejdiNaDatum, Qt::Key_Return);
    EXPECT_EQ(Numbers(*v).first(), 76);
}

TEST_F(RegisterViewerTest, SearchWithoutDiacriticsIsRememberedAndFindsNovak)
{
    QStringList lines = Numbered(5);
    lines << "2.3.2008\t9:00\tNovák 31"
          << "3.3.2008\t9:00\tnovak 32";
    writeRegister(lines);
    auto v = openViewer();
    ASSERT_TRUE(v);
    // Runs a search through the dialog with the given diacritics choice, clicking the search
    // button inside the hook.
    const auto search = [&](bool fold) {
        v->runDialog = [fold](QDialog &dialog) {
            auto &s = static_cast<frmHladajVLogger &>(dialog);
            s.txtUdalost->setText("novak");
            s.chkBezDiakritiky->setChecked(fold);
            s.cmdHladaj->click();
        };
        v->Hladaj();
    };
    search(false);
    // Without folding, novak matches only novak 32, because Novák 31 differs in á.
    EXPECT_EQ(Numbers(*v), (QList<int>{32})); // exact comparison stays the default
    search(true);
    EXPECT_EQ(Numbers(*v), (QList<int>{31, 32}));
    // The choice is saved as TRUE. A new viewer takes it back and passes it to its pager's filter.
    EXPECT_EQ(IniRead("Inicializacia", "HladanieBezDiakritikyVZaznamniku", ctx.SettingsFile), "TRUE");
    auto again = openViewer();
    EXPECT_TRUE(again->HladanieBezDiakritiky);
    EXPECT_TRUE(again->pager().filter.foldLetters);
}

TEST_F(RegisterViewerTest, ScreenReadersReadTheShownLinesWithTheirMeaning)
{
    // Text 3855 is filled with two moments. The system line carrying it must be read with a
    // meaning of its own, apart from other system lines.
    const QString lost = LoadText(3855).arg(QStringLiteral("1.3.2008 7:01"), QStringLiteral("1.3.2008 7:02"));
    QStringList lines{QStringLiteral("1.3.2008\t7:00\t@ Download started"),
                      QStringLiteral("1.3.2008\t7:02\t@ ") + lost};
    lines << Numbered(100);
    writeRegister(lines);
    auto v = openViewer();
    ASSERT_TRUE(v);
    v->show();
    const int size = v->pager().pageSize();
    ASSERT_GE(size, 6);
    // The drawn page is exposed to assistive tools as a list whose items are the shown lines.
    QAccessibleInterface *page = QAccessible::queryAccessibleInterface(v->picLogger);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->role(), QAccessible::List);
    EXPECT_FALSE(page->state().disabled);

    struct Shown {
        QString name;
        int meaning;
    };
    // Collects each child's name and which of texts 4530 to 4534 its description equals, or -1
    // when none does. A missing child returns an empty list, so the size checks then fail.
    auto shown = [&] {
        QList<Shown> all;
        for (int i = 0; i < page->childCount(); ++i) {
            QAccessibleInterface *item = page->child(i);
            if (!item)
                return QList<Shown>{};
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->parent(), page);
            EXPECT_EQ(page->indexOfChild(item), i);
            const QString description = item->text(QAccessible::Description);
            int meaning = -1;
            for (int m = 4530; m <= 4534; ++m)
                if (description == LoadText(m))
                    meaning = m;
            all.append({item->text(QAccessible::Name), meaning});
        }
        return all;
    };
    auto names = [](const QList<Shown> &all) {
        QStringList n;
        for (const Shown &s : all)
            n << s.name;
        return n;
    };

    // At the start: the Start mark, the two system lines, then key events.
    v->vscMozgato->setFocus();
    QTest::keyClick(v->vscMozgato, Qt::Key_Home);
    QList<Shown> first = shown();
    // At the start the list holds one item more than a page, the Start mark before the lines.
    ASSERT_EQ(first.size(), size + 1);
    const struct {
        int index;
        QString name;
        int meaning;
    } expected[] = {
        {0, StartMarkerText(), 4533},
        {1, QStringLiteral("1.3.2008 7:00 Download started"), 4531},
        {2, QStringLiteral("1.3.2008 7:02 ") + lost, 4532},
        {3, QStringLiteral("1.3.2008 8:00 Owner 1"), 4530},
        {4, QStringLiteral("1.3.2008 8:01 Owner 2"), 4530},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(first[e.index].name, e.name) << e.index;
        EXPECT_EQ(first[e.index].meaning, e.meaning) << e.index;
    }
    // Each item is where its line is drawn, one under the other.
    EXPECT_LT(page->child(0)->rect().bottom(), page->child(1)->rect().top() + 1);
    EXPECT_TRUE(page->rect().contains(page->child(size)->rect().center()));

    // A line down: the mark and the first line are gone, the rest moved up.
    QTest::keyClick(v->vscMozgato, Qt::Key_Down);
    QList<Shown> second = shown();
    ASSERT_EQ(second.size(), size);
    // One line down drops the mark and the first line. The new page's first size - 1 names are
    // then the old ones from index 2.
    EXPECT_EQ(names(second).mid(0, size - 1), names(first).mid(2, size - 1));
    // The page now holds the register lines from the second on, so its last line is Owner size -
    // 1, at 8:00 plus size - 2 minutes.
    EXPECT_EQ(second.last().name, QStringLiteral("1.3.2008 %1 Owner %2")
                                      .arg(QTime(8, 0).addSecs(60 * (size - 2)).toString(QStringLiteral("H:mm")))
                                      .arg(size - 1));

    // At the end: the last key events and the End mark.
    QTest::keyClick(v->vscMozgato, Qt::Key_End);
    QList<Shown> last = shown();
    // At the end the list again holds one item more than the page, the End mark after the lines.
    ASSERT_EQ(last.size(), v->pager().page().size() + 1);
    EXPECT_EQ(last.last().name, EndMarkerText());
    EXPECT_EQ(last.last().meaning, 4534);
    // Owner 100 is at 9:39, 99 minutes after 8:00.
    EXPECT_EQ(last[last.size() - 2].name, QStringLiteral("1.3.2008 9:39 Owner 100"));
    EXPECT_EQ(last[last.size() - 2].meaning, 4530);
    // There is no child past the End mark.
    EXPECT_FALSE(page->child(int(last.size())));
}
