/*
 * GUI tests for the archive window and its use from the main window. SetUp builds an AppContext in
 * a temporary folder, puts the scripted prompter and fake clock into it, writes a lock file with
 * one key and names that file as the current lock in the settings. Tests open frmMain and press
 * its archive button; runInArchiveWindow acts on the modal window that opens, then checks the main
 * window's widgets and the files.
 */
#include "app/frmMain.h"
#include "app/startup.h"
#include "archive/frmArchivacia.h"
#include "storage/date_formats.h"
#include "storage/profile_file.h"
#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Section of the lock entries and of the setting naming the current lock.
const QString S = QStringLiteral("Inicializacia");
const QString kFixture = QStringLiteral(ZOR_TEST_DATA "/office12.az");

struct ArchiveWindowFixture : ::testing::Test {
    TempDir dir;
    FakeClock clock{QDateTime(QDate(2024, 1, 31), QTime(14, 5, 30))};
    ScriptedPrompter prompter;
    AppContext ctx;
    QString lockFile;

    void SetUp() override
    {
        DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
        FixProcessValues(ctx, dir.path());
        PrepareDatabaseAndOptions(ctx);
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        // The lock sits in the database folder made by PrepareDatabaseAndOptions, named after its
        // description.
        lockFile = ctx.DatabaseDir + QString::fromUtf8("/Kancelária 12.ZM");
        IniWrite(S, "Popis", QString::fromUtf8("Kancelária 12"), lockFile);
        IniWrite(S, "PocetKlucov", "1", lockFile);
        // One key entry: identifier and owner in one value.
        IniWrite(S, "1", "0100000000000000 Old", lockFile);
        // Makes frmMain load this lock as the current one.
        IniWrite(S, "AktualnyZamokSubor", lockFile, ctx.SettingsFile);
    }
    void TearDown() override { DateFormats::setLocale(QLocale::system()); }

    // Runs action on the archive window once the main window has opened it
    // modally; a window that is still open afterwards is closed, so that the
    // test goes on, and reported.
    bool runInArchiveWindow(frmMain &main, const std::function<void(frmArchivacia &)> &action)
    {
        bool found = false;
        bool stayedOpen = false;
        // The click below opens the window modally and does not return until it closes, so the
        // action is posted to run inside that window's event loop.
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<frmArchivacia *>(QApplication::activeModalWidget());
            // No archive window open: found stays false and the helper reports failure.
            if (!window)
                return;
            found = true;
            action(*window);
            stayedOpen = window->isVisible();
            if (stayedOpen)
                window->reject();
        });
        main.cmdArchivacia->click();
        return found && !stayedOpen;
    }
};

} // namespace

TEST_F(ArchiveWindowFixture, WindowCarriesItsCaptionsAndBackCloses)
{
    CurrentLock lock;
    // Built directly with an empty lock, without the main window.
    frmArchivacia window(ctx, lock);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Archivácia"));
    EXPECT_EQ(window.cmdArchivujUdajeZamku->text(), LoadText(1300));
    EXPECT_EQ(window.cmdAktualizujZamokZArchivu->text(), LoadText(1301));
    EXPECT_EQ(window.cmdTxtExport->text(), "Text export");
    EXPECT_EQ(window.cmdCancel->text(), LoadText(103));
    window.show();
    window.cmdCancel->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(ArchiveWindowFixture, RestoreFromTheMainWindowShowsTheArchivedKeys)
{
    frmMain main(ctx);
    ASSERT_TRUE(main.cmdArchivacia->isEnabled());
    ASSERT_EQ(main.lstKluceNaZamku->count(), 1);
    prompter.answerFile(kFixture);
    prompter.answer(Prompter::Answer::Yes);

    EXPECT_TRUE(runInArchiveWindow(main, [&](frmArchivacia &window) { window.cmdAktualizujZamokZArchivu->click(); }));

    EXPECT_EQ(main.lstKluceNaZamku->count(), 3);
    EXPECT_EQ(main.lblPocetKlucov->text(), LoadText(1151) + ": 3");
    // The fixture archive has HlasovaciMod TRUE, which turns voting mode on.
    EXPECT_TRUE(main.cmdStatistikaHlasovania->isVisibleTo(&main)) << "the archive switched voting mode on";
    EXPECT_EQ(main.lblDBPopis->text(), QString::fromUtf8("Kancelária 12"));
}

TEST_F(ArchiveWindowFixture, ArchiveClosesTheWindowAndACancelledOneLeavesItOpen)
{
    frmMain main(ctx);
    const QString chosen = dir.file("office.az");
    bool openAfterCancel = false;
    // An empty file name acts as a cancelled save dialog.
    prompter.answerFile(QString()); // the first save dialog is cancelled
    prompter.answerFile(chosen);

    EXPECT_TRUE(runInArchiveWindow(main, [&](frmArchivacia &window) {
        window.cmdArchivujUdajeZamku->click();
        openAfterCancel = window.isVisible();
        window.cmdArchivujUdajeZamku->click();
    }));

    EXPECT_TRUE(openAfterCancel);
    EXPECT_TRUE(QFile::exists(chosen));
    // The lock file notes the archive time with seconds, from the fake clock.
    EXPECT_EQ(IniRead(S, "CasArchivovania", lockFile), "31.1.2024 14:05:30");
}
