/*
 * Runs the whole program. It sets the application's name, style, translations and icon, then shows
 * the splash. It then wires the prompter, sound, clock and receive dispatcher into one AppContext,
 * all of them locals of this function. Next it picks the data folder, loads the settings and
 * warnings, and opens the chosen serial port, or offers the configuration dialog when there is
 * none. Only then does it build the main window and enter the event loop. Because every object the
 * context points to is a local here, each one outlives app.exec().
 */
#include "app/gui_startup.h"

#include "app/data_folder.h"
#include "app/frmKonfiguracia.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "app/gui_app_icon.h"
#include "app/gui_button_margins.h"
#include "app/gui_prompter.h"
#include "app/gui_sound.h"
#include "app/qt_translations.h"
#include "app/startup.h"
#include "core/app_context.h"
#include "serial/claComm6_9.h"
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"
#include "storage/windows_path.h"
#include "texts/load_text.h"
#include "warnings/warning_list.h"

#include <QApplication>
#include <QPointer>

int RunProgram(QApplication &app)
{
    app.setApplicationName(ApplicationTitle());
    app.setDesktopFileName(DesktopFileName());
    app.setStyle(new ButtonMarginStyle);
    InstallQtTranslations(app, TextLanguage());
    app.setWindowIcon(AppIcon());

    // The splash deletes itself when the user closes it, so every later use checks the QPointer
    // first.
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    // Lets the splash paint before the slower start-up work begins.
    app.processEvents();

    SystemClock clock;
    GuiPrompter prompter;
    // Messages before the main window shows come up above the splash window.
    prompter.setFallbackParent(splash);
    MultimediaSound sound;
    prompter.setSound(&sound);
    ReceiveDispatcher dispatcher(clock);
    AppContext ctx;
    ctx.prompter = &prompter;
    ctx.sound = &sound;
    ctx.clock = &clock;
    ctx.dispatcher = &dispatcher;
    ctx.openPort = OpenSerialLink;
    ctx.yield = MakeEventLoopYield();

    const DataFolderChoice data = ChooseDataFolder(QCoreApplication::applicationDirPath(),
                                                   qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME"));
    // Without a data folder nothing has been loaded yet; the failure is shown and the program
    // exits with code 1.
    if (data.folder.isEmpty()) {
        if (splash)
            splash->hide();
        prompter.message(data.failure, Prompter::Buttons::Ok, Prompter::Icon::Critical, Prompter::Answer::Ok);
        return 1;
    }
    FixProcessValues(ctx, data.folder);
    PrepareDatabaseAndOptions(ctx);
    Warnings warnings(ctx.SettingsFile, ctx.AlarmFile, &prompter);
    warnings.LoadWarnings();
    // ctx.warnings points at a local, which stays valid until this function returns.
    ctx.warnings = &warnings;

    // Settings from the Windows program may name Windows folders: they count
    // as not set, and the operator hears which and why.
    const QStringList windowsPaths = WindowsPathSettings(ctx.SettingsFile);
    if (!windowsPaths.isEmpty()) {
        if (splash)
            splash->hide();
        prompter.message(LoadText(4762) + QStringLiteral("\r\n") + windowsPaths.join(QStringLiteral("\r\n")),
                         Prompter::Buttons::Ok, Prompter::Icon::Information, Prompter::Answer::Ok);
    }

    // A first start has no port to complain about: the configuration offers
    // the ports that exist, and the data can be used without any.
    const bool chosen = PortChosen(ctx.SettingsFile);
    if (chosen) {
        const QString port = PortForStartUp(ctx.SettingsFile);
        QString failure;
        ctx.SerialLink = ctx.openPort(port, &failure);
        if (!ctx.SerialLink) {
            if (splash)
                splash->hide();
            prompter.message(PortStartupFailureText(port, failure), Prompter::Buttons::Ok, Prompter::Icon::Warning,
                             Prompter::Answer::Ok);
        }
    } else {
        if (splash)
            splash->hide();
        prompter.message(LoadText(4763), Prompter::Buttons::Ok, Prompter::Icon::Information, Prompter::Answer::Ok);
    }
    // Reached both when no port was chosen and when opening one failed. Unless the dialog's Tag
    // reads "True", the user is asked whether to go on, and any answer but Yes exits with code 0.
    if (!ctx.SerialLink) {
        frmKonfiguracia configuration(ctx);
        configuration.exec();
        if (configuration.Tag != "True" &&
            prompter.message(LoadText(4764), Prompter::Buttons::YesNo, Prompter::Icon::Question,
                             Prompter::Answer::Yes) != Prompter::Answer::Yes) {
            if (splash)
                splash->close();
            return 0;
        }
    }
    // The pointer is null when the program runs without a port.
    dispatcher.setPort(ctx.SerialLink.get());

    frmMain mainWindow(ctx);
    // Later messages belong to the main window, because the splash is about to close.
    prompter.setFallbackParent(&mainWindow);
    mainWindow.show();
    if (splash)
        splash->close();
    const int code = app.exec();
    // Releases the link while the dispatcher and the main window, which may still refer to it, are
    // alive.
    ctx.replaceSerialLink(nullptr);
    return code;
}
