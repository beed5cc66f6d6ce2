#pragma once

// The main window's context over the in-process simulator on a fake clock,
// for tests that click its transfer buttons: every turn of a wait moves the
// clock a millisecond. The current lock is "Pine 7", whose unit holds one key.

#include "app/startup.h"
#include "serial/receive_dispatcher.h"
#include "storage/profile_file.h"
#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

class MainWindowOverSim : public ::testing::Test {
protected:
    static constexpr const char *kUnitKey = "01112C1B0A00004E";

    MainWindowOverSim()
    {
        FixProcessValues(ctx, dir.path());
        PrepareDatabaseAndOptions(ctx);
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        ctx.dispatcher = &dispatcher;
        auto p = std::make_unique<SimPort>();
        port = p.get();
        port->bindClock(&clock);
        ctx.SerialLink = std::move(p);
        dispatcher.setPort(port);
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

    TempDir dir;
    FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    ScriptedPrompter prompter;
    ReceiveDispatcher dispatcher{clock};
    AppContext ctx;
    SimPort *port = nullptr;
    QString lockFile;
};
