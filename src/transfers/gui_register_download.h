#pragma once

#include "core/app_context.h"
#include "storage/current_lock.h"
#include "transfers/medium_header.h"

#include <functional>

class frmCasNacitaniaLoggera;
class QWidget;

// The main window's two register buttons: read the register of the current
// lock in frmNacitajLogger, straight from the unit or from the transfer
// medium, and say how it went.
struct RegisterDownloadWindows {
    QWidget *mainWindow = nullptr;
    frmCasNacitaniaLoggera *timeDialog = nullptr; // made by the main window for this download
    std::function<bool(PmHeader &)> readMediumHeader;
};

// Shows frmNacitajLogger and returns its result.
bool DownloadRegister(AppContext &ctx, const CurrentLock &lock, bool viaMedium, const RegisterDownloadWindows &w);

// cmdNacitajZaznamnikPriamo (viaMedium false) and cmdNacitajZaznmnikZPM (true).
void DownloadRegisterClicked(AppContext &ctx, const CurrentLock &lock, bool viaMedium,
                             const RegisterDownloadWindows &w);
