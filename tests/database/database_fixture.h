#pragma once

// A lock database in a temporary folder, for the database tests. Next to it,
// "outside/keep.ZM" stands for everything that must never change.

#include "core/app_context.h"
#include "support/fake_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <QDir>
#include <gtest/gtest.h>

class DatabaseFixture : public ::testing::Test {
protected:
    DatabaseFixture()
    {
        ctx.DatabaseDir = tmp.file("DBZamkov");
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        QDir().mkpath(ctx.DatabaseDir);
        tmp.write("outside/keep.ZM", "[Inicializacia]\r\nPopis=keep\r\n");
    }

    TempDir tmp;
    ScriptedPrompter prompter;
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(10, 0))};
    AppContext ctx;
};
