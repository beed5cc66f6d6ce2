#pragma once

// The main window's context over the in-process simulator on a fake clock,
// for tests that click its transfer buttons: every turn of a wait moves the
// clock a millisecond. The current lock is "Pine 7", whose unit holds one key.

#include "storage/profile_file.h"
#include "support/program_over_port.h"

class MainWindowOverSim : public ProgramOverPort {
protected:
    static constexpr const char *kUnitKey = "01112C1B0A00004E";

    MainWindowOverSim() : ProgramOverPort(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)))
    {
        port = connectSimulator();
        ctx.yield = [this] {
            clock.advanceMs(1);
            dispatcher.DispatchReceived();
        };
        lockFile = ctx.DatabaseDir + "/Pine 7.ZM";
        IniWrite("Inicializacia", "Popis", "Pine 7", lockFile);
        IniWrite("Inicializacia", "AktualnyZamokSubor", lockFile, ctx.SettingsFile);
        port->line().lock().setName("Pine 7");
        port->line().lock().setKeys({kUnitKey});
    }

    SimPort *port = nullptr;
    QString lockFile;
};
