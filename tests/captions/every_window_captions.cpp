// Linked once with the English and once with the Slovak text table: every
// window, once shown, has a caption on each of its buttons, check boxes and
// frames, and none of them is squeezed out of view.
#include "app/frmKonfiguracia.h"
#include "app/frmMain.h"
#include "archive/frmArchivacia.h"
#include "database/frmDatabazaZamkov.h"
#include "database/frmHladajKluc.h"
#include "keys/gui_key_csv_import.h"
#include "keys/gui_lock_history.h"
#include "reports/frmDatumGenerovaniaDochadzky.h"
#include "reports/gui_key_activity.h"
#include "storage/current_lock.h"
#include "storage/frmUdajeOZamku.h"
#include "storage/profile_file.h"
#include "support/fake_port.h"
#include "support/program_over_port.h"
#include "support/recording_sound.h"
#include "texts/load_text.h"
#include "transfers/frmCasNacitaniaLoggera.h"
#include "warnings/frmVarovania.h"
#include "warnings/warning_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What is wrong with the shown window's captions; empty when nothing is.
QStringList CaptionFaults(QWidget &window)
{
    // Each fault is prefixed with the window's object name, so one message tells which window and
    // which widget failed.
    QStringList faults;
    const QString where = window.objectName() + QStringLiteral(": ");
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        // Hidden buttons and tool buttons are not judged.
        if (!button->isVisibleTo(&window) || button->inherits("QToolButton"))
            continue;
        // A button with an icon needs no text.
        if (button->text().trimmed().isEmpty() && button->icon().isNull()) {
            faults << where + button->objectName() + QStringLiteral(" has no caption");
            // An empty button is reported once, not also as squeezed.
            continue;
        }
        // Squeezed means shorter than one line of the button's own font.
        if (button->height() < button->fontMetrics().height())
            faults << where + button->objectName() + QStringLiteral(" is squeezed");
    }
    for (QGroupBox *box : window.findChildren<QGroupBox *>()) {
        // Flat group boxes may go without a title.
        if (box->isVisibleTo(&window) && box->title().trimmed().isEmpty() && !box->isFlat())
            faults << where + box->objectName() + QStringLiteral(" has no title");
    }
    for (QLabel *label : window.findChildren<QLabel *>()) {
        // Labels with no text are skipped, whatever their height.
        if (label->isVisibleTo(&window) && !label->text().isEmpty() && label->height() < label->fontMetrics().height())
            faults << where + label->objectName() + QStringLiteral(" is squeezed");
    }
    return faults;
}

// Takes its context, prompter and clock from ProgramOverPort and adds a recorded sound and a
// current lock.
struct EveryWindow : ProgramOverPort {
    RecordingSound sound;
    CurrentLock lock;

    void SetUp() override
    {
        ctx.sound = &sound;
        connect(std::make_unique<FakePort>("Com2"));
        // Any port a window opens by name is a new fake port, so no real serial device is touched.
        ctx.openPort = [](const QString &name, QString *) -> std::unique_ptr<SerialPort> {
            return std::make_unique<FakePort>(name);
        };
        // A lock with a name and zero keys is made current in the settings, so windows that read
        // the current lock find one.
        const QString lockFile = ctx.DatabaseDir + "/Dom.ZM";
        IniWrite("Inicializacia", "Popis", "Dom", lockFile);
        IniWrite("Inicializacia", "PocetKlucov", "0", lockFile);
        IniWrite("Inicializacia", "AktualnyZamokSubor", lockFile, ctx.SettingsFile);
        lock.NazovSuboruZamkov = lockFile;
    }
};

TEST_F(EveryWindow, HasItsCaptionsWhole)
{
    ASSERT_FALSE(LoadText(102).isEmpty()); // the build's table is linked
    Warnings warnings(ctx.SettingsFile, ctx.AlarmFile, &prompter);
    // Factories, so each window is built only when its turn comes and is destroyed before the next
    // one is made.
    const std::vector<std::function<std::unique_ptr<QWidget>()>> windows = {
        [&] { return std::make_unique<frmMain>(ctx); },
        [&] { return std::make_unique<frmKonfiguracia>(ctx); },
        [&] { return std::make_unique<frmDatabazaZamkov>(ctx); },
        [&] { return std::make_unique<frmHladajKluc>(ctx); },
        [&] { return std::make_unique<frmArchivacia>(ctx, lock); },
        [&] {
            auto w = std::make_unique<frmUdajeOZamku>(ctx);
            w->NazovSuboruZamkov = lock.NazovSuboruZamkov;
            return w;
        },
        [&] { return std::make_unique<frmCasNacitaniaLoggera>(clock); },
        [&] { return std::make_unique<frmDatumGenerovaniaDochadzky>(ctx); },
        [&] { return std::make_unique<frmVarovania>(warnings, prompter, sound, clock); },
        [&] {
            const CsvTable table = ReadCsvTable("Identifier;Holder\r\n0100000000000000;A\r\n");
            return std::make_unique<KeyCsvImportWindow>(QStringLiteral("tenants.csv"), table, lock.keys);
        },
        [&] {
            return std::make_unique<KeyActivityWindow>(prompter, RegisterFileName(lock.NazovSuboruZamkov), lock.keys,
                                                       QDate(2026, 12, 14));
        },
        [&] { return std::make_unique<LockHistoryWindow>(prompter, lock.NazovSuboruZamkov, QStringLiteral("Dom")); },
    };
    for (const auto &make : windows) {
        std::unique_ptr<QWidget> window = make();
        // The window is shown and pending events processed first, so the layout has given every
        // widget its real size before any height is measured.
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(CaptionFaults(*window), QStringList()) << window->objectName().toStdString();
        window->hide();
    }
}

} // namespace
