/*
 * Builds a RegisterDownload from the current lock's settings and the main window's helpers, runs
 * it in a modal TransferDialog and tells the user how it went. DownloadRegisterClicked calls
 * DownloadRegister, then picks its message by the route taken and by the result.
 */
#include "transfers/gui_register_download.h"

#include "serial/gui_transfer_dialog.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"
#include "transfers/frmCasNacitaniaLoggera.h"
#include "transfers/register_download.h"

bool DownloadRegister(AppContext &ctx, const CurrentLock &lock, bool viaMedium, const RegisterDownloadWindows &w)
{
    // Without a dispatcher, prompter or clock there is nothing to run the transfer with, so no
    // dialog is shown and the download counts as failed.
    if (!ctx.dispatcher || !ctx.prompter || !ctx.clock)
        return false;
    RegisterDownload::Setup setup;
    setup.HlasovaniePovolene = IniReadBool(kLockSection, "HlasovaciMod", lock.NazovSuboruZamkov, false);
    setup.NacitajZPrenosovehoMediaFlag = viaMedium;
    setup.lockFile = lock.NazovSuboruZamkov;
    setup.keys = lock.keys;
    setup.appDir = ctx.AppDir;
    setup.databaseDir = ctx.DatabaseDir;
    setup.clock = ctx.clock;
    setup.readMediumHeader = w.readMediumHeader;
    frmCasNacitaniaLoggera *timeDialog = w.timeDialog;
    // With no time dialog the closure gives no time, and a medium download then fails at the point
    // where it asks for one.
    setup.askDownloadTime = [timeDialog]() -> std::optional<DownloadTime> {
        return timeDialog ? timeDialog->ask() : std::nullopt;
    };

    TransferDialog dialog(TransferKind::NacitajLogger, *ctx.dispatcher, *ctx.prompter, w.mainWindow);
    dialog.setTransfer(std::make_unique<RegisterDownload>(*ctx.dispatcher, *ctx.prompter, ctx.yield, std::move(setup)));
    dialog.exec();
    return dialog.succeeded();
}

void DownloadRegisterClicked(AppContext &ctx, const CurrentLock &lock, bool viaMedium, const RegisterDownloadWindows &w)
{
    const bool ok = DownloadRegister(ctx, lock, viaMedium, w);
    const QString popis = IniRead(kLockSection, "Popis", lock.NazovSuboruZamkov);
    // Texts 1162 and 1163 report a medium download, 1160 and 1161 a direct one; for example,
    // viaMedium true and ok false gives 1163 with a warning icon.
    const int text = viaMedium ? (ok ? 1162 : 1163) : (ok ? 1160 : 1161);
    ctx.prompter->message(LoadText(text) + " \"" + popis + "\"", Prompter::Buttons::Ok,
                          ok ? Prompter::Icon::Information : Prompter::Icon::Warning);
}
