#pragma once

// A fixture for tests that run the program's windows: its context over a
// fresh program folder (settings, alarm file, empty database) in a temporary
// folder, answered by a scripted prompter, on a fake clock, with the receive
// dispatcher reading the port the test connects.

#include "app/startup.h"
#include "core/app_context.h"
#include "serial/receive_dispatcher.h"
#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>

class ProgramOverPort : public ::testing::Test {
protected:
    explicit ProgramOverPort(const QDateTime &start = FakeClock().now()) : clock(start)
    {
        FixProcessValues(ctx, dir.path());
        PrepareDatabaseAndOptions(ctx);
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        ctx.dispatcher = &dispatcher;
    }

    // The program talks over port from here on; the test keeps the pointer
    // to drive the other end.
    template <class Port> Port *connect(std::unique_ptr<Port> port)
    {
        Port *kept = port.get();
        dispatcher.setPort(kept);
        ctx.SerialLink = std::move(port);
        return kept;
    }

    // The simulated lock and programmer on the line, paced by the fake clock.
    SimPort *connectSimulator()
    {
        auto port = std::make_unique<SimPort>();
        port->bindClock(&clock);
        return connect(std::move(port));
    }

    TempDir dir;
    FakeClock clock;
    ScriptedPrompter prompter;
    ReceiveDispatcher dispatcher{clock};
    AppContext ctx;
};
