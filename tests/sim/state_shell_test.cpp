// The state file, the demo and the command input.

#include "sim_test_util.h"

#include "sim/command_shell.h"
#include "sim/sim_state.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

using sim::CommandShell;
using sim::LockUnit;
using sim::SimLine;

namespace {

// Ages of the register's records in counter minutes, oldest first.
QList<int> agesOldestFirst(const LockUnit &lock)
{
    QList<int> ages;
    // The range is the number of counter values, one more than the largest clock value.
    const int range = lock.clockRange() + 1;
    for (int i = lock.recordCount(); i >= 1; --i) {
        // i runs from recordCount (oldest) down to 1 (newest) behind writeIndex, the slot after
        // the last written record. Adding RegisterRecords keeps the value non-negative before the
        // modulo.
        const int p = (lock.writeIndex() - i + LockUnit::RegisterRecords) % LockUnit::RegisterRecords;
        // The double modulo keeps an age non-negative after the counter wrapped. With a range of
        // 8192, counter 5 and clock 8190 give (5 - 8190) % 8192 = -8185, plus 8192 is 7 minutes.
        ages.append(((lock.counter() - lock.record(p).clock) % range + range) % range);
    }
    return ages;
}

// A save, load and save cycle must give identical bytes, so any field that load or save drops or
// alters fails here.
TEST(State, SaveAndLoadGiveTheSameDevices)
{
    SimLine line;
    sim::setUpDemo(line);
    line.lock().setVoting(true);
    line.lock().recordEvent(3, 77, LockUnit::VoteCancel);
    line.programmer().setName("Prepared");
    line.programmer().setKeys({"0123456789ABCDEF"});
    line.programmer().setTransferKind(3);
    line.applyMedium();
    line.connect(SimLine::Device::Programmer);
    // One second lets the programmer finish writing the medium, so the saved state holds a written
    // medium lying on the programmer.
    roundTrip(line, "@A", 1000); // writes the medium
    const QByteArray saved = sim::saveState(line);

    SimLine other;
    QString error;
    ASSERT_TRUE(sim::loadState(other, saved, &error)) << error.toStdString();
    // Byte equality of the second save covers every field at once; the checks below pin a few of
    // them by name.
    EXPECT_EQ(sim::saveState(other), saved);
    EXPECT_EQ(other.lock().registerImage(), line.lock().registerImage());
    EXPECT_EQ(other.lock().keys(), sim::demoKeys());
    EXPECT_EQ(other.connected(), SimLine::Device::Programmer);
    EXPECT_EQ(other.mediumPlace(), SimLine::MediumPlace::OnProgrammer);
    EXPECT_EQ(other.medium()->header().type, '3');
}

// A failed load must report a message and leave the line exactly as it was saved before.
TEST(State, BrokenFilesLeaveTheStateAlone)
{
    SimLine line;
    sim::setUpDemo(line);
    const QByteArray before = sim::saveState(line);
    QByteArray badKey = before;
    badKey.replace(sim::demoKeys().first(), "NOTAKEY");
    QByteArray badRing = before;
    badRing.replace("\"ring\": \"", "\"ring\": \"00");
    // The inputs are a bare brace, an empty object, a key replaced by text that is not a key, and
    // a ring text two digits longer.
    for (const QByteArray &broken : {QByteArray("{"), QByteArray("{}"), badKey, badRing}) {
        QString error;
        EXPECT_FALSE(sim::loadState(line, broken, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(sim::saveState(line), before);
    }
}

TEST(State, DemoLockHasKeysAndEventsOfTheLastDays)
{
    SimLine line;
    sim::setUpDemo(line);
    EXPECT_EQ(line.lock().name(), "Demo House 12       ");
    EXPECT_EQ(line.connected(), SimLine::Device::Lock);
    EXPECT_EQ(line.mediumPlace(), SimLine::MediumPlace::InHand);
    const QList<int> ages = agesOldestFirst(line.lock());
    EXPECT_GE(ages.size(), 20);
    // 1440 minutes make one day.
    EXPECT_GE(ages.first(), 1440); // reaches back more than a day
    EXPECT_LE(ages.first(), 7 * 1440);
    // With greater<>, is_sorted means the ages never grow from the oldest record to the newest.
    EXPECT_TRUE(std::is_sorted(ages.begin(), ages.end(), std::greater<>()));
}

TEST(Shell, AddsEventsThatStayInsideTheCounterRange)
{
    SimLine line;
    CommandShell shell(line);
    EXPECT_TRUE(shell.execute("events 5").startsWith("error:")); // no keys yet
    shell.execute("key add 01112C1B0A00004E");
    shell.execute("voting on");
    // The counter stands at 100, so the later event 90 minutes back lands at minute 10.
    shell.execute("minute =100");
    EXPECT_EQ(shell.execute("events 200 30"), "200 events added, write index 200\n");
    const QList<int> ages = agesOldestFirst(line.lock());
    ASSERT_EQ(ages.size(), 200);
    // Thirty days do not fit a 13-bit minute counter: the span is cut short of a wrap.
    EXPECT_LT(ages.first(), 8191 - 10);
    // The newest record is at least one minute older than the counter.
    EXPECT_GE(ages.last(), 1);
    EXPECT_TRUE(std::is_sorted(ages.begin(), ages.end(), std::greater<>()));

    // A past event goes in among the newer ones, not after them.
    const QString answer = shell.execute("event #1 90 no");
    ASSERT_TRUE(answer.startsWith("record ")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith(" key #1 at minute 10\n")) << answer.toStdString();
    // The second word of "record N: ..." is the position with its colon, which chopped(1) removes.
    const int p = answer.section(' ', 1, 1).chopped(1).toInt();
    // A position below 200 shows the record was placed among the existing ones and not at the
    // write index.
    EXPECT_LT(p, 200);
    EXPECT_EQ(line.lock().record(p).vote, LockUnit::VoteNo);
    const QList<int> after = agesOldestFirst(line.lock());
    EXPECT_EQ(after.size(), 201);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end(), std::greater<>()));
}

TEST(Shell, DrivesTheDevicesAndTheLine)
{
    SimLine line;
    CommandShell shell(line);
    TempDir dir;
    struct Step {
        const char *command;
        const char *answerStart;
    } steps[] = {
        {"name Linden 4", "lock name \"Linden 4            \""},
        {"key add new", "key #1 01"},
        {"touch #1", "K=01"},
        {"touch #2", "error: no key #2"},
        {"touch 0123 yes", "error:"},
        {"touch 021CB801000000A2 maybe", "error: vote"},
        {"minute +5", "minute counter 5"},
        {"line programmer", "on the line: programmer"},
        {"touch #1", "K=01"},
        {"medium apply", "medium applied"},
        {"medium apply", "error: the medium is already applied"},
        {"medium carry", "the lock ignored the medium"},
        {"medium remove", "error:"},
        {"fault late 250", "faults: late 250"},
        {"fault bogus", "error:"},
        {"fault clear", "faults: none"},
        {"pace on", "output paced"},
        {"show register", "record 1: key #1"},
        {"show", "line: programmer on the line, output paced"},
        {"frobnicate", "error: unknown command"},
        {"help", "line lock|programmer"},
    };
    // The steps run in order on one shell, so each one sees the state left by the steps before it,
    // such as the programmer being on the line.
    for (const Step &s : steps) {
        const QString answer = shell.execute(s.command);
        EXPECT_TRUE(answer.startsWith(s.answerStart)) << s.command << " -> " << answer.toStdString();
        EXPECT_TRUE(answer.endsWith('\n')) << s.command;
    }
    EXPECT_TRUE(shell.execute("touch #1").contains("not sent"));
    EXPECT_EQ(line.lock().recordCount(), 3);

    const QString file = dir.file("state.json");
    EXPECT_EQ(shell.execute("save " + file), "saved " + file + "\n");
    shell.execute("name Changed");
    // Loading puts the saved name back over "Changed". The name is stored padded, hence the trim.
    EXPECT_EQ(shell.execute("load " + file), "loaded " + file + "\n");
    EXPECT_EQ(line.lock().name().trimmed(), "Linden 4");
    EXPECT_TRUE(shell.execute("load " + dir.file("missing")).startsWith("error: cannot read"));

    EXPECT_FALSE(shell.quitRequested());
    shell.execute("quit");
    EXPECT_TRUE(shell.quitRequested());
}

} // namespace

TEST(Shell, EveryCommandTheHelpListsIsUnderstood)
{
    SimLine line;
    CommandShell shell(line);
    int listed = 0;
    // Lines that start with a blank continue the entry above, so only the others name a command.
    // Each command word runs without arguments, so a usage error is fine as long as it is not
    // "unknown command".
    for (const QString &entry : CommandShell::helpText().split('\n', Qt::SkipEmptyParts)) {
        if (entry.startsWith(' '))
            continue; // an explanation continued
        ++listed;
        const QString word = entry.section(' ', 0, 0);
        const QString answer = shell.execute(word);
        EXPECT_FALSE(answer.contains("unknown command")) << word.toStdString();
    }
    // More than 20 entries shows the help text was split into entries and not skipped as all
    // continuation lines.
    EXPECT_GT(listed, 20);
}
