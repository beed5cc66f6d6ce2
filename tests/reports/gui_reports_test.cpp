/*
 * Exercises three report windows against a temporary folder and a register written in
 * Windows-1250: vote statistics, the date interval dialog and attendance generation. The fixture
 * sets a Slovak date locale and points the app context at the folder, a scripted prompter and a
 * fake clock. It also writes a description file whose Popis line names the house. Printing and
 * opening the report are replaced by callbacks, so the tests record what would be printed or
 * opened, and which prompts appear, without a printer or viewer.
 */
#include "core/app_context.h"
#include "register/printout.h"
#include "reports/frmDatumGenerovaniaDochadzky.h"
#include "reports/frmGenerujDochadzku.h"
#include "reports/frmStatistikaHlasovania.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/fake_clock.h"
#include "support/qstring_print.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class ReportWindows : public ::testing::Test {
protected:
    ReportWindows()
    {
        // Dates are written d.M.yyyy and percentages use a decimal comma, as the expected texts
        // show. The destructor restores the system locale so later tests are unaffected.
        DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
        ctx.AppDir = tmp.path() + u'/';
        ctx.SettingsFile = tmp.file("ModulZOR.INI");
        ctx.prompter = &prompter;
        ctx.clock = &clock; // 14.3.2026 10:00
        tmp.write("Dom 5.ZM", "[Inicializacia]\r\nPopis=Dom 5\r\n");
        lockFile = tmp.file("Dom 5.ZM");
        // The first record is empty. Of the other three, two have a voting right, matching the
        // Voting right:2(66,7%) line below.
        keys = {KeyRecord{}, key("Zima", true), key("Beňo", true), key("Kráľ", false)};
    }
    ~ReportWindows() override { DateFormats::setLocale(QLocale::system()); }

    static KeyRecord key(const char *owner, bool votingRight)
    {
        KeyRecord k;
        k.Owner = QString::fromUtf8(owner);
        k.VotingRight = votingRight;
        return k;
    }
    void writeRegister(const QStringList &lines)
    {
        QByteArray bytes;
        // Each line is encoded and ended with CRLF, as a register file is laid out.
        for (const QString &line : lines)
            bytes += Windows1250::encode(line) + "\r\n";
        tmp.write("Dom 5.log", bytes);
    }

    TempDir tmp;
    ScriptedPrompter prompter;
    FakeClock clock;
    AppContext ctx;
    QString lockFile;
    KeyList keys;
};

} // namespace

TEST_F(ReportWindows, StatisticsShowTodayAndRecomputeOnRequest)
{
    // Only the three 14.3 lines fall in the default interval, today from 0:00 to 23:59. The 13.3
    // line is used later.
    writeRegister({"13.3.2026\t10:00\tZima\t1", "14.3.2026\t9:00\tZima\t2",
                   QString::fromUtf8("14.3.2026\t9:30\tBeňo\t1"), QString::fromUtf8("14.3.2026\t23:59\tKráľ\t2")});
    frmStatistikaHlasovania w(ctx, lockFile, keys, nullptr);
    ASSERT_TRUE(w.opened());
    EXPECT_EQ(w.lblDBPopis->text(), QStringLiteral("Vote statistic: Dom 5"));
    EXPECT_EQ(w.txtZaciatocnyCas->text(), QStringLiteral("14.3.2026 0:00"));
    EXPECT_EQ(w.txtKoncovyCas->text(), QStringLiteral("14.3.2026 23:59"));
    w.show();
    QStringList shown = w.txtStatistika->toPlainText().split(u'\n');
    ASSERT_EQ(shown.size(), 14);
    EXPECT_EQ(shown[5], QString::fromUtf8("Beňo                           No"));
    EXPECT_EQ(shown[6], QString::fromUtf8("Kráľ                           No voting rights:Yes"));
    EXPECT_EQ(shown[7], QString::fromUtf8("Zima                           Yes"));
    EXPECT_EQ(shown[13], QStringLiteral("Voting right:2(66,7%)"));

    // Without the names; then the day before alone.
    w.chkUkazMena->click();
    // Unticking the names leaves 9 lines instead of 14.
    EXPECT_EQ(w.txtStatistika->toPlainText().split(u'\n').size(), 9);
    w.txtZaciatocnyCas->setText(QStringLiteral("13.3.2026 0:00"));
    w.txtKoncovyCas->setText(QStringLiteral("13.3.2026 23:59"));
    w.cmdAktualizuj->click();
    shown = w.txtStatistika->toPlainText().split(u'\n');
    // On 13.3 only Zima voted, with 1. Of the two keys with a voting right that is 0 Yes and 1 No,
    // so 0,0% and 50,0%.
    EXPECT_EQ(shown[5], QStringLiteral("Yes:0(0,0%)"));
    EXPECT_EQ(shown[6], QStringLiteral("No:1(50,0%)"));
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(ReportWindows, StatisticsRefuseABadIntervalAndKeepTheReport)
{
    writeRegister({"14.3.2026\t9:00\tZima\t2"});
    frmStatistikaHlasovania w(ctx, lockFile, keys, nullptr);
    w.show();
    const QString before = w.txtStatistika->toPlainText();
    struct Case {
        const char *start;
        const char *finish;
        int message;
    };
    // An hour past 23, an end that is no date, and an end before the start each get one warning
    // with its own text, and the shown report stays as it was.
    for (const Case &c : {Case{"14.3.2026 25:00", "14.3.2026 23:59", 2905}, Case{"14.3.2026 0:00", "abc", 2906},
                          Case{"14.3.2026 10:00", "14.3.2026 9:00", 2907}}) {
        prompter.prompts.clear();
        w.txtZaciatocnyCas->setText(c.start);
        w.txtKoncovyCas->setText(c.finish);
        w.cmdAktualizuj->click();
        ASSERT_EQ(prompter.prompts.size(), 1u) << c.message;
        EXPECT_EQ(prompter.prompts[0].text, LoadText(c.message));
        EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Warning);
        EXPECT_EQ(w.txtStatistika->toPlainText(), before);
    }
    // The last start text was valid, so the field is white. An unfinished time turns it yellow
    // while typing.
    EXPECT_TRUE(w.txtZaciatocnyCas->styleSheet().contains(QStringLiteral("white")));
    w.txtZaciatocnyCas->setText(QStringLiteral("14.3.2026 10:"));
    EXPECT_TRUE(w.txtZaciatocnyCas->styleSheet().contains(QStringLiteral("yellow")));
}

TEST_F(ReportWindows, StatisticsPrintOnlyAfterYes)
{
    writeRegister({"14.3.2026\t9:00\tZima\t2"});
    frmStatistikaHlasovania w(ctx, lockFile, keys, nullptr);
    QList<Printout> printed;
    QString documentName;
    w.printReport = [&](const Printout &p, const QString &name) {
        printed << p;
        documentName = name;
    };
    w.show();
    // Answers are used in order: the first click gets No and prints nothing, the second gets Yes.
    prompter.answer(Prompter::Answer::No);
    prompter.answer(Prompter::Answer::Yes);
    w.cmdTlacStatistiku->click();
    EXPECT_TRUE(printed.isEmpty());
    w.cmdTlacStatistiku->click();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text, QStringLiteral("Do you wish to print vote statistic \"Dom 5\""));
    EXPECT_EQ(prompter.prompts[0].defaultButton, Prompter::Answer::No);
    EXPECT_EQ(documentName, QStringLiteral("Vote statistic: Dom 5"));
    const QStringList lines = printed[0].plainLines();
    EXPECT_EQ(lines[0], QStringLiteral("   Vote statistic: Dom 5"));
    // The printout has no owner heading, and it ends with the same voting-right total as the
    // screen, indented three spaces.
    EXPECT_FALSE(lines.contains(QStringLiteral("   Printout based on owner:")));
    EXPECT_EQ(lines.last(), QStringLiteral("   Voting right:2(66,7%)"));
}

TEST_F(ReportWindows, StatisticsWithoutARegisterAreNotShown)
{
    // The first pass has no register file at all and the second an empty one. Both refuse to open,
    // with one critical message naming the file.
    for (bool empty : {false, true}) {
        prompter.prompts.clear();
        if (empty)
            tmp.write("Dom 5.log", QByteArray());
        frmStatistikaHlasovania w(ctx, lockFile, keys, nullptr);
        EXPECT_FALSE(w.opened());
        ASSERT_EQ(prompter.prompts.size(), 1u);
        EXPECT_TRUE(
            prompter.prompts[0].text.startsWith(QStringLiteral("Error has appeared while opening register file \"") +
                                                tmp.file("Dom 5.log") + QStringLiteral("\"\r\n")));
        EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Critical);
    }
}

TEST_F(ReportWindows, IntervalDialogChecksItsDates)
{
    frmDatumGenerovaniaDochadzky d(ctx, nullptr);
    d.txtZaciatocnyCas->setText(QStringLiteral("14.3.2026"));
    d.txtKonecnyCas->setText(QStringLiteral("14.3.2026"));
    EXPECT_TRUE(d.OkButton->isEnabled());
    // 32.3 is no date, so OK is disabled and the field turns red.
    d.txtKonecnyCas->setText(QStringLiteral("32.3.2026"));
    EXPECT_FALSE(d.OkButton->isEnabled());
    EXPECT_TRUE(d.txtKonecnyCas->styleSheet().contains(QStringLiteral("red")));
    d.txtKonecnyCas->setText(QStringLiteral("13.3.2026"));
    // An end before the start still enables OK. Clicking it shows one message and leaves Tag at
    // False.
    d.OkButton->click();
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(1703));
    EXPECT_EQ(d.Tag, QStringLiteral("False"));
    d.txtKonecnyCas->setText(QStringLiteral("14.3.2026")); // the same day is an interval
    d.OkButton->click();
    EXPECT_EQ(d.Tag, QStringLiteral("True"));
}

TEST_F(ReportWindows, GenerationOpensTheReportOrTellsWhyNot)
{
    // Arriving at 7:58 and leaving at 16:30 gives 8:32:00 in the report.
    writeRegister({"14.3.2026\t7:58\tZima", "14.3.2026\t16:30\tZima"});
    for (bool viewerStarts : {true, false}) {
        prompter.prompts.clear();
        frmGenerujDochadzku w(ctx, tmp.file("Dom 5.log"), keys, QStringLiteral("Dom 5"), nullptr);
        w.ZaciatocnyDatum = QDateTime(QDate(2026, 3, 14), QTime(0, 0));
        w.KonecnyDatum = w.ZaciatocnyDatum;
        QStringList opened;
        // Stands in for the viewer. The reason is shown only when this returns false, after the
        // failure text and the register path.
        w.openReport = [&](const QString &report, QString *reason) {
            opened << report;
            *reason = QStringLiteral("no viewer");
            return viewerStarts;
        };
        // exec runs the generation and returns when the window closes.
        w.exec();
        EXPECT_EQ(opened, QStringList{tmp.file("doch.txt")});
        EXPECT_TRUE(tmp.read("doch.txt").contains("14.3.2026     7:58          16:30         8:32:00\r\n"));
        if (viewerStarts) {
            EXPECT_TRUE(prompter.prompts.empty());
        } else {
            ASSERT_EQ(prompter.prompts.size(), 1u);
            EXPECT_EQ(prompter.prompts[0].text, LoadText(1809) + QStringLiteral("\r\n") + tmp.file("Dom 5.log") +
                                                    QStringLiteral("\r\nno viewer"));
            EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Warning);
        }
    }
}

TEST_F(ReportWindows, GenerationWithNothingAfterTheStartWritesNothing)
{
    // The only entry is on the day before the start, so one prompt with no icon appears and
    // doch.txt stays empty.
    writeRegister({"13.3.2026\t7:58\tZima"});
    frmGenerujDochadzku w(ctx, tmp.file("Dom 5.log"), keys, QStringLiteral("Dom 5"), nullptr);
    w.ZaciatocnyDatum = QDateTime(QDate(2026, 3, 14), QTime(0, 0));
    w.KonecnyDatum = w.ZaciatocnyDatum;
    w.openReport = [](const QString &, QString *) { return true; };
    w.exec();
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(1802));
    EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::None);
    EXPECT_TRUE(tmp.read("doch.txt").isEmpty());
}

// Back, Escape or the close button is used while the register is being read;
// the window takes input while it reads, so the generation stops there and
// the viewer is not started.
TEST_F(ReportWindows, CancelStopsTheGenerationWhileItReads)
{
    QStringList lines;
    // 300000 lines make reading long enough to cancel midway. Hours run from 6 to 17 and minutes
    // from 0 to 59.
    for (int i = 0; i < 300000; ++i)
        lines << QStringLiteral("14.3.2026\t%1:%2\tZima").arg(6 + i / 60 % 12).arg(i % 60);
    writeRegister(lines);
    struct Way {
        const char *what;
        std::function<void(frmGenerujDochadzku &)> cancel;
    };
    const Way ways[] = {
        {"Back", [](frmGenerujDochadzku &w) { w.cmdCancel->click(); }},
        {"Escape", [](frmGenerujDochadzku &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close button", [](frmGenerujDochadzku &w) { w.close(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        prompter.prompts.clear();
        frmGenerujDochadzku w(ctx, tmp.file("Dom 5.log"), keys, QStringLiteral("Dom 5"), nullptr);
        w.ZaciatocnyDatum = QDateTime(QDate(2026, 3, 14), QTime(0, 0));
        w.KonecnyDatum = w.ZaciatocnyDatum;
        bool opened = false;
        w.openReport = [&](const QString &, QString *) { return opened = true; };
        // Used as soon as the window says it is reading.
        QTimer poll;
        // The timer fires inside exec's event loop. It cancels once the label shows the reading
        // text and Back is visible, and stopping first makes it cancel only once.
        QObject::connect(&poll, &QTimer::timeout, &w, [&] {
            if (w.lblLog->text().startsWith(LoadText(3770)) && w.cmdCancel->isVisible()) {
                poll.stop();
                way.cancel(w);
            }
        });
        poll.start(1);
        w.exec();
        EXPECT_FALSE(opened);
        ASSERT_EQ(prompter.prompts.size(), 1u);
        EXPECT_EQ(prompter.prompts[0].text, LoadText(1810));
        EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Information);
        // Each way of cancelling leaves doch.txt with exactly seven pieces when split at CRLF.
        EXPECT_EQ(Windows1250::decode(tmp.read("doch.txt")).split(QStringLiteral("\r\n")).size(), 7);
    }
}
