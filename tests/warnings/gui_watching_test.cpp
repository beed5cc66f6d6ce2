/*
 * Drives the main window, the alarm window and the warnings dialog through the simulated port. A
 * probe moves the fake clock, has the simulator report a key touch and dispatches what the port
 * received, the way the running program would. WatchingFixture writes a settings file naming a
 * lock file with three keys, gives the context a recording sound and a Warnings object, and has
 * pixel counters for checking the colours in the drawn event picture. Dialogs are shown through
 * showModal, so a test can replace it and act while a dialog is open. The alarm runs in steps: a
 * warned touch sets AlarmFlag and starts the sound, a tick of the alarm timer shows the window,
 * and OK ends it.
 */
#include "app/frmMain.h"
#include "keys/key_test_ids.h"
#include "storage/date_formats.h"
#include "storage/key_identifier.h"
#include "storage/profile_file.h"
#include "support/locale_guard.h"
#include "support/program_over_port.h"
#include "support/recording_sound.h"
#include "texts/load_text.h"
#include "warnings/alarm_file.h"
#include "warnings/frmAlarm.h"
#include "warnings/frmVarovania.h"
#include "warnings/gui_event_watching.h"
#include "warnings/gui_events_picture.h"
#include "warnings/gui_warning_table.h"
#include "warnings/warning_list.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

struct WatchingFixture : ProgramOverPort {
    // All times in these tests start at 07:05:09 on 14 March 2026 of the fake clock.
    WatchingFixture() : ProgramOverPort(QDateTime(QDate(2026, 3, 14), QTime(7, 5, 9))) {}

    // English (US) formatting, so that the dates in the expected alarm lines match.
    const LocaleGuard locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    RecordingSound sound;
    SimPort *port = nullptr;
    std::unique_ptr<Warnings> warnings;

    // warnings is owned by the fixture and only lent to ctx, so it outlives each frmMain made in a
    // test.
    void SetUp() override
    {
        ctx.sound = &sound;
        port = connectSimulator();
        warnings = std::make_unique<Warnings>(ctx.SettingsFile, ctx.AlarmFile, &prompter);
        ctx.warnings = warnings.get();

        // The lock file lies in the database folder and is made current through the settings key,
        // so frmMain loads its three keys.
        const QString lock = ctx.DatabaseDir + "/House.ZM";
        IniWrite("Inicializacia", "Popis", "House", lock);
        SaveLockFile(lock, TestKeyList({TestKey(1, "Novak", "2"), TestKey(2, "Kováč"), TestKey(3, "Mráz")}),
                     clock.now());
        IniWrite("Inicializacia", "AktualnyZamokSubor", lock, ctx.SettingsFile);
    }

    // The key touches the simulated lock's probe; the "K=" line arrives.
    void probe(const QString &id, qint64 afterMs = 5000)
    {
        // The clock moves first, by 5 s unless told otherwise, so each touch falls outside the 3 s
        // repeat window. Then the port is advanced and what it delivered is dispatched.
        clock.advanceMs(afterMs);
        port->line().touch(id.toLatin1());
        port->advance(50);
        dispatcher.DispatchReceived();
    }

    // Counts the pixels that pass like in rows top to bottom - 1, clamped to the image. This tells
    // which colours a drawn line holds.
    static int pixelsLike(const QImage &image, int top, int bottom, bool (*like)(QColor))
    {
        int n = 0;
        for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += like(image.pixelColor(x, y));
        return n;
    }
    // The colour tests are loose bands, so anti-aliased text still counts.
    static bool blue(QColor c) { return c.blue() > 200 && c.red() < 90 && c.green() < 90; }
    static bool red(QColor c) { return c.red() > 200 && c.blue() < 90 && c.green() < 90; }
    static bool magenta(QColor c) { return c.red() > 200 && c.blue() > 200 && c.green() < 90; }
    static bool black(QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }
};

} // namespace

TEST_F(WatchingFixture, WarnedKeyOnTheProbeRaisesTheAlarmOnTopWithALoopingSoundUntilConfirmed)
{
    warnings->add(TestKeyId(2), "watch this one");
    warnings->add(TestKeyId(77), "lost key");
    frmMain w(ctx);
    w.show();
    EventWatching &watching = *w.watching();

    probe(TestKeyId(2));
    frmAlarm *alarm = watching.alarmWindow();
    ASSERT_NE(alarm, nullptr);
    // The sound starts when the window is made; the timer shows it.
    EXPECT_EQ(sound.playing, QString::fromLatin1(kDefaultAlarmSound));
    EXPECT_TRUE(sound.looping);
    EXPECT_TRUE(w.AlarmFlag);
    // The window exists but stays hidden until the 500 ms timer ticks, and that tick clears
    // AlarmFlag.
    EXPECT_FALSE(alarm->isVisible());
    EXPECT_EQ(w.timAlarm->interval(), 500);
    EXPECT_TRUE(w.timAlarm->isActive());
    // The tick is called directly instead of waiting on the timer.
    watching.timAlarmTick();
    EXPECT_FALSE(w.AlarmFlag);
    EXPECT_TRUE(alarm->isVisible());
    EXPECT_TRUE(alarm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(alarm->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(alarm->windowTitle(), "Modul ZOR" + LoadText(1000));
    EXPECT_EQ(alarm->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(alarm->OKButton->text(), LoadText(102));
    ASSERT_EQ(alarm->lstAlarmy->topLevelItemCount(), 1);
    const QTreeWidgetItem *line = alarm->lstAlarmy->topLevelItem(0);
    // The columns are the touch time, identifier, holder on the lock and note.
    EXPECT_EQ(QStringList({line->text(0), line->text(1), line->text(2), line->text(3)}),
              QStringList({DateFormats::formatGeneral(clock.now()), TestKeyId(2), QString::fromUtf8("Kováč"),
                           "watch this one"}));

    // Touches go on while it is open: a second warned key joins the list of
    // the same window, the sound is not restarted, the timer changes nothing.
    probe(TestKeyId(77));
    EXPECT_EQ(watching.alarmWindow(), alarm);
    EXPECT_EQ(alarm->lstAlarmy->topLevelItemCount(), 2);
    // played counts the starts of the sound, so one means it was not restarted.
    EXPECT_EQ(sound.played.size(), 1);
    watching.timAlarmTick();
    EXPECT_EQ(w.findChildren<frmAlarm *>().size(), 1);
    // Esc and the window frame do not end the alarm.
    QTest::keyClick(alarm, Qt::Key_Escape);
    // close returns false because the window refuses to close while the alarm is on.
    EXPECT_FALSE(alarm->close());
    EXPECT_TRUE(alarm->isVisible());
    EXPECT_EQ(sound.stops, 0);

    QTest::mouseClick(alarm->OKButton, Qt::LeftButton);
    EXPECT_EQ(sound.stops, 1);
    EXPECT_TRUE(sound.playing.isEmpty());
    EXPECT_FALSE(w.AlarmFlag);
    EXPECT_TRUE(warnings->activeAlarmLines().isEmpty());
    // The window is deleted later, so the posted deferred deletes are run before alarmWindow is
    // expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(watching.alarmWindow(), nullptr);

    // The last touch reaches the file with the next save.
    EXPECT_EQ(DayCountToDateTime(warnings->list[1].LastSeen), clock.now());
    ASSERT_TRUE(warnings->SaveWarnings());
    // A second Warnings read from the same files shows that the time was written.
    Warnings again(ctx.SettingsFile, ctx.AlarmFile, &prompter);
    ASSERT_TRUE(again.LoadWarnings());
    EXPECT_EQ(DayCountToDateTime(again.list[1].LastSeen), clock.now());

    // The next warned touch starts a new cycle with only its own line.
    probe(TestKeyId(2));
    ASSERT_NE(watching.alarmWindow(), nullptr);
    EXPECT_EQ(watching.alarmWindow()->lstAlarmy->topLevelItemCount(), 1);
    // The new cycle starts the sound again.
    EXPECT_EQ(sound.played.size(), 2);
}

// The chosen sound file does not exist, so the built-in sound plays, and the window still opens on
// the tick.
TEST_F(WatchingFixture, AMissingChosenSoundFallsBackToTheBuiltInOneAndOpensTheWindow)
{
    warnings->add(TestKeyId(1), "n");
    warnings->setWarningSound(dir.file("gone.wav"));
    frmMain w(ctx);
    probe(TestKeyId(1));
    EXPECT_EQ(sound.playing, QString::fromLatin1(kDefaultAlarmSound));
    w.watching()->timAlarmTick();
    ASSERT_NE(w.watching()->alarmWindow(), nullptr);
    EXPECT_TRUE(w.watching()->alarmWindow()->isVisible());
}

TEST_F(WatchingFixture, PictureDrawsTimesInBlueAndTextsInTheirColoursAndKeepsItAcrossRepaints)
{
    warnings->add(TestKeyId(3), "n");
    // Watching is switched on in the settings before frmMain is made, so the picture shows from
    // the start.
    IniWriteBool("Inicializacia", "SledovaniePoslednychUdalosti", true, ctx.SettingsFile);
    frmMain w(ctx);
    w.show();
    QApplication::processEvents();
    EventsPicture *picture = w.picUdalosti;
    const int m = picture->linesFitting();
    // The event list holds at least as many lines as the picture can show.
    EXPECT_GE(w.watching()->events().size(), m);
    EXPECT_GE(m, 10);

    probe(TestKeyId(1));            // black
    probe(TestKeyId(99).toLower()); // magenta
    probe(TestKeyId(3));            // red, and the alarm
    // The drawing is what the widget shows. rows(k) gives the pixel rows of the k-th line from the
    // bottom, with lines starting 4 pixels down and everything scaled by the device pixel ratio.
    // With m = 20 and line = 17 at ratio 1, rows(1) starts at 4 + 19 × 17 = 327.
    const QImage image = picture->picUdalostiHatterRajzolas();
    const qreal ratio = image.devicePixelRatio();
    const int line = picture->lineHeight();
    auto rows = [&](int fromBottom) {
        const int top = int((4 + (m - fromBottom) * line) * ratio);
        return std::pair{top, top + int(line * ratio)};
    };
    const auto [t1, b1] = rows(3);
    const auto [t2, b2] = rows(2);
    const auto [t3, b3] = rows(1);
    // Each taken line has its time in blue and its text in its own colour. The unknown key's line
    // has no red, and nothing above the oldest line is blue.
    EXPECT_GT(pixelsLike(image, t1, b1, blue), 10);
    EXPECT_GT(pixelsLike(image, t1, b1, black), 10);
    EXPECT_GT(pixelsLike(image, t2, b2, magenta), 10);
    EXPECT_EQ(pixelsLike(image, t2, b2, red), 0);
    EXPECT_GT(pixelsLike(image, t3, b3, red), 10);
    EXPECT_GT(pixelsLike(image, t3, b3, blue), 10);
    EXPECT_EQ(pixelsLike(image, 0, t1, blue), 0); // the lines not filled yet

    // A repaint shows exactly the drawing, however often it happens.
    const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The grabbed widget must equal the drawing, before and after a forced repaint.
    EXPECT_EQ(shown, image.convertToFormat(QImage::Format_RGB32));
    picture->repaint();
    EXPECT_EQ(picture->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);

    // Watching off and on keeps what was recorded meanwhile.
    w.chkSledovanie->click();
    probe(TestKeyId(2));
    w.chkSledovanie->click();
    EXPECT_EQ(w.watching()->events().entries().last().Text, QString::fromUtf8("Kováč"));
}

// Touches made before the picture was ever shown (watching off at the start)
// are all there when watching is switched on: the list does not take the
// size of a widget that has not been laid out yet.
TEST_F(WatchingFixture, TouchesBeforeThePictureIsFirstShownAreAllListed)
{
    frmMain w(ctx);
    w.show();
    QApplication::processEvents();
    // The picture is hidden because the watching setting is off.
    ASSERT_FALSE(w.picUdalosti->isVisible());
    probe(TestKeyId(1));
    probe(TestKeyId(2));
    probe(TestKeyId(3));
    w.chkSledovanie->click();
    QApplication::processEvents();
    ASSERT_TRUE(w.picUdalosti->isVisible());
    const auto &entries = w.watching()->events().entries();
    QStringList texts;
    // Only the last three entries are checked, since empty lines may come before them.
    for (const WatchedEvent &e : entries.mid(entries.size() - 3))
        texts << e.Text;
    EXPECT_EQ(texts, (QStringList{"Novak 2", QString::fromUtf8("Kováč"), QString::fromUtf8("Mráz")}));
    // And the picture draws all three at its bottom.
    const QImage image = w.picUdalosti->picUdalostiHatterRajzolas();
    const int m = w.picUdalosti->linesFitting();
    const int line = w.picUdalosti->lineHeight();
    const qreal ratio = image.devicePixelRatio();
    for (int fromBottom : {1, 2, 3}) {
        // Each of the three bottom lines holds black text.
        const int top = int((4 + (m - fromBottom) * line) * ratio);
        EXPECT_GT(pixelsLike(image, top, top + int(line * ratio), black), 10) << fromBottom;
    }
}

TEST_F(WatchingFixture, BurstOfTouchesKeepsTheNewestLines)
{
    frmMain w(ctx);
    const int m = w.watching()->events().size();
    // More different keys than the list keeps, a few touches to each piece
    // of received text.
    const int n = m + 20;
    // Touches are queued ten at a time per dispatch, and the last batch goes out whatever its
    // size. All the keys differ, so no touch counts as a repeat.
    for (int i = 0; i < n; ++i) {
        port->line().touch(TestKeyId(1000 + i).toLatin1());
        if (i % 10 == 9 || i == n - 1) {
            clock.advanceMs(100);
            port->advance(500);
            dispatcher.DispatchReceived();
        }
    }
    const auto &entries = w.watching()->events().entries();
    // The list stays at m lines, holding keys 1000 + n - m up to 1000 + n - 1 with the oldest
    // first. Each shows as unknown, since none of them is on the lock.
    ASSERT_EQ(entries.size(), m);
    for (int k = 0; k < m; ++k)
        EXPECT_EQ(entries[k].Text, LoadText(1150) + " \"" + TestKeyId(1000 + n - m + k) + "\"");
}

// "Add warning" asks for the identifier in an input box: a key touched on the
// probe meanwhile lands in it. Once the warnings dialog is closed, touches
// only go to the events again.
TEST_F(WatchingFixture, ProbeTouchFillsTheIdentifierBoxOfTheWarningsDialog)
{
    frmMain w(ctx);
    w.show();
    QString typedIn;
    // showModal is replaced so the test acts while the warnings dialog is up: a probe touch made
    // while an input box is open on it must end up as the box's text.
    w.watching()->showModal = [&](QDialog &d) {
        d.show();
        QInputDialog box(&d);
        box.setModal(true);
        box.show();
        probe(TestKeyId(4));
        typedIn = box.textValue();
        box.close();
        d.close();
    };
    w.cmdVarovania->setVisible(true);
    w.cmdVarovania->click();
    EXPECT_EQ(typedIn, TestKeyId(4));
    // The touch leaves the dispatcher's KeyPropertiesOpen flag false.
    EXPECT_FALSE(dispatcher.KeyPropertiesOpen);
}

TEST_F(WatchingFixture, AlarmAppearsOverAModalDialogAndTheDialogGoesOnAfterConfirm)
{
    warnings->add(TestKeyId(2), "n");
    frmMain w(ctx);
    w.show();
    bool dialogStillOpen = false;
    // The alarm must become the active modal widget over the open dialog, and confirming it must
    // leave the dialog open.
    w.watching()->showModal = [&](QDialog &d) {
        d.show();
        probe(TestKeyId(2));
        w.watching()->timAlarmTick();
        frmAlarm *alarm = w.watching()->alarmWindow();
        ASSERT_NE(alarm, nullptr);
        EXPECT_TRUE(alarm->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), alarm);
        alarm->OKButton->click();
        dialogStillOpen = d.isVisible();
        d.close();
    };
    w.cmdVarovania->setVisible(true);
    w.cmdVarovania->click();
    EXPECT_TRUE(dialogStillOpen);
    EXPECT_EQ(sound.stops, 1);
}

TEST_F(WatchingFixture, SetWarningOnTheSelectedKeysOfTheMainWindow)
{
    frmMain w(ctx);
    w.show();
    for (int i = 0; i < w.lstKluceNaZamku->count(); ++i) {
        QListWidgetItem *item = w.lstKluceNaZamku->item(i);
        // Selects the Novak and Mráz lines of the main window's key list, and the prompter
        // confirms with Yes.
        item->setSelected(item->text().contains("Novak") || item->text().contains(QString::fromUtf8("Mráz")));
    }
    prompter.answer(Prompter::Answer::Yes);
    w.cmdPridajDoAlarmov->click();
    ASSERT_EQ(warnings->list.size(), 2);
    // The settings file records the new count.
    EXPECT_EQ(IniRead("Inicializacia", "PocetAlarmov", ctx.SettingsFile), "2");
    QStringList notes;
    for (const WarningRecord &r : warnings->list)
        notes << r.Note;
    // Notes are sorted because the order of the warnings is not checked. Each note is the holder
    // and its second field, followed by a space.
    notes.sort();
    EXPECT_EQ(notes, (QStringList{QString::fromUtf8("Mráz "), "Novak 2 "}));
}

TEST_F(WatchingFixture, WarningsDialogAddsDeletesAndKeepsTheSoundSetting)
{
    FillCrc8Table();
    warnings->add(TestKeyId(5), "five");
    warnings->add(TestKeyId(1), "one");
    frmVarovania d(*warnings, prompter, sound, clock);
    EXPECT_EQ(d.windowTitle(), LoadText(3200));
    QTreeWidget *list = d.lstVarovania;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Key 1 is listed before key 5 though it was added after it, and a new key 3 is placed between
    // them.
    EXPECT_EQ(list->topLevelItem(0)->text(1), TestKeyId(1));
    EXPECT_EQ(list->topLevelItem(0)->text(3), "one");

    // The identifier is typed in lower case and listed in upper case, and the new line becomes the
    // selection.
    prompter.answerInput(TestKeyId(3).toLower());
    prompter.answerInput("three");
    d.cmdPridajVarovanie->click();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(1), TestKeyId(3));
    EXPECT_EQ(list->topLevelItem(1)->text(3), "three");
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(1)});

    list->topLevelItem(0)->setSelected(true);
    d.cmdVymazVarovanie->click();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(warnings->list.size(), 1);
    EXPECT_EQ(warnings->list[0].Identifier, TestKeyId(5));

    // Test plays the program's own sound while the field is empty.
    d.cmdTestZvuku->click();
    EXPECT_EQ(sound.playing, QString::fromLatin1(kDefaultAlarmSound));
    // A test play sounds once and does not loop.
    EXPECT_FALSE(sound.looping);

    // The file only has to exist for the chosen sound to be used.
    dir.write("bell.wav", "RIFF");
    prompter.answerFile(dir.file("bell.wav"));
    d.cmdZmenNazovSuboru->click();
    EXPECT_EQ(prompter.prompts.back().kind, "open");
    EXPECT_EQ(prompter.prompts.back().text, "*.wav");
    EXPECT_EQ(prompter.prompts.back().filter, LoadText(3211) + " (*.wav *.WAV)");
    EXPECT_EQ(d.txtNazovSuboruPreZvukovuSignalizaciu->text(), dir.file("bell.wav"));
    // The setting is written as soon as the file is chosen.
    EXPECT_EQ(IniRead("Inicializacia", "ZvukovaSignalizacia", ctx.SettingsFile), dir.file("bell.wav"));
    d.cmdZmenNazovSuboru->click(); // cancelled: the field stays
    EXPECT_EQ(d.txtNazovSuboruPreZvukovuSignalizaciu->text(), dir.file("bell.wav"));
    const qsizetype promptsBefore = prompter.prompts.size();
    d.cmdTestZvuku->click();
    EXPECT_EQ(sound.playing, dir.file("bell.wav"));
    // While the chosen file exists, the test plays it with no message.
    EXPECT_EQ(prompter.prompts.size(), promptsBefore);

    // A chosen file that is gone: the test says so and plays the built-in sound.
    QFile::remove(dir.file("bell.wav"));
    d.cmdTestZvuku->click();
    // The message names the missing file, and the built-in sound plays instead.
    EXPECT_EQ(prompter.messageTexts().last(), LoadText(4769).arg(dir.file("bell.wav")));
    EXPECT_EQ(sound.playing, QString::fromLatin1(kDefaultAlarmSound));
}

// A click on a heading sorts by that column, a second click the other way
// round; times sort as times, and the selection stays on its warnings. The
// holder column names the holder of the key on the current lock.
TEST_F(WatchingFixture, WarningsDialogSortsByTheClickedHeading)
{
    FillCrc8Table();
    const struct {
        int key;
        QDateTime seen;
    } warned[] = {
        {1, QDateTime(QDate(2026, 3, 10), QTime(0, 5))},
        {2, QDateTime(QDate(2026, 3, 9), QTime(23, 50))},
        {3, QDateTime(QDate(2026, 3, 10), QTime(9, 0))},
    };
    for (const auto &w : warned) {
        warnings->add(TestKeyId(w.key), "note " + QString::number(w.key));
        // Key 2 was seen on 9 March and keys 1 and 3 on 10 March, so sorting by time differs from
        // sorting by identifier.
        warnings->list.back().LastSeen = DateTimeToDayCount(w.seen);
    }
    const QMap<QString, QString> holders{{TestKeyId(2), "Kováč"}, {TestKeyId(3), "Adam"}};
    // The holder lookup gives nothing for key 1.
    frmVarovania d(*warnings, prompter, sound, clock, nullptr,
                   [&](const QString &identifier) { return holders.value(identifier); });
    d.show();
    QTreeWidget *list = d.lstVarovania;
    const auto order = [list] {
        QStringList keys;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            keys << list->topLevelItem(i)->text(1);
        return keys;
    };
    const auto click = [list](int column) {
        QHeaderView *header = list->header();
        // Clicks 4 pixels into the heading's section, halfway down.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
    };
    EXPECT_EQ(order(), (QStringList{TestKeyId(1), TestKeyId(2), TestKeyId(3)}));
    EXPECT_EQ(list->topLevelItem(1)->text(0), DateFormats::formatGeneral(warned[1].seen));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString::fromUtf8("Kováč"));

    list->topLevelItem(0)->setSelected(true);
    // Sorting by time puts key 2 first, and the selection follows key 1's line to row 1.
    click(0);
    EXPECT_EQ(order(), (QStringList{TestKeyId(2), TestKeyId(1), TestKeyId(3)}));
    EXPECT_EQ(list->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(1)});
    click(0);
    EXPECT_EQ(order(), (QStringList{TestKeyId(3), TestKeyId(1), TestKeyId(2)}));
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Sorting by holder puts key 1's empty holder first, then Adam, then Kováč.
    click(2);
    EXPECT_EQ(order(), (QStringList{TestKeyId(1), TestKeyId(3), TestKeyId(2)}));

    // The editing steps still find the warning of a line.
    list->clearSelection();
    // Row 2 is now key 2's line, and editing it changes warnings.list[1], so a line maps to its
    // own warning rather than to its row.
    list->topLevelItem(2)->setSelected(true);
    prompter.answerInput("changed");
    d.cmdZmenPoznamku->click();
    EXPECT_EQ(warnings->list[1].Note, "changed");
    EXPECT_EQ(list->topLevelItem(2)->text(3), "changed");
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(2)});
}
