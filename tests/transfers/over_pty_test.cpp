// Each exchange once through the real port class over a pseudo-terminal,
// against the simulator pacing the line at 9600 bit/s.
#include "pty_bench.h"

#include "serial/link_reconnector.h"
#include "sim/sim_util.h"
#include "sim/transfer_medium.h"
#include "texts/load_text.h"
#include "transfers/download_keys.h"
#include "transfers/medium_header.h"
#include "transfers/prepare_medium.h"
#include "transfers/send_keys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cctype>
#include <gtest/gtest.h>

TEST(OverPty, HeaderWithTwoLeadingLinesAtWireSpeed)
{
    PtyBench b;
    b.line.connect(sim::SimLine::Device::Programmer);
    b.line.programmer().setLongHeaderReply(true);
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.name = "Oak street 5";
    h.type = '3';
    h.keyCount = 12;
    h.valid = true;
    m.setHeader(h);
    b.line.setMedium(m, sim::SimLine::MediumPlace::OnProgrammer);
    ASSERT_TRUE(b.start()) << b.failure.toStdString();

    // The reply passes through 71 characters on its way to 93; every read
    // must wait for the whole of it.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        PmHeader header;
        ASSERT_TRUE(ReadMediumHeader(b.host, header));
        EXPECT_EQ(header.LockName, "Oak street 5        ");
        EXPECT_EQ(header.KeyCount, 12);
    }
    EXPECT_TRUE(b.prompter.prompts.empty());
}

namespace {

QList<KeyRecord> PtyKeys(int n)
{
    QList<KeyRecord> keys;
    for (int i = 1; i <= n; ++i) {
        KeyRecord k;
        k.Identifier = QString::fromLatin1(sim::makeKeyId(0x01, 0x7700 + quint64(i)));
        k.Owner = QString("Tenant %1").arg(i);
        keys << k;
    }
    return keys;
}

struct PtyLock {
    PtyBench &b;
    CurrentLock lock;
    TransferSession session;
    explicit PtyLock(PtyBench &bench, const QString &popis, const QList<KeyRecord> &keys = {})
        : b(bench), session{bench.host, bench.clock, lock}
    {
        lock.NazovSuboruZamkov = b.dir.file(popis + ".ZM");
        KeyList list{KeyRecord{}};
        list += keys;
        SaveLockFile(lock.NazovSuboruZamkov, list, QDateTime::currentDateTime());
        IniWrite(kLockSection, "Popis", popis, lock.NazovSuboruZamkov);
        lock.load();
    }
    QStringList identifiers()
    {
        lock.load();
        QStringList ids;
        for (qsizetype i = 1; i < lock.keys.size(); ++i)
            ids << lock.keys[i].Identifier;
        return ids;
    }
};

QStringList IdsOf(const QList<KeyRecord> &keys)
{
    QStringList ids;
    for (const KeyRecord &k : keys)
        ids << k.Identifier;
    return ids;
}

} // namespace

TEST(OverPty, DirectSendAndDownload)
{
    PtyBench b;
    ASSERT_TRUE(b.start()) << b.failure.toStdString();
    const QList<KeyRecord> keys = PtyKeys(12);

    // cmdPosliKlucePriamo: the unit's memory is replaced and named.
    PtyLock sender(b, "Oak street 5", keys);
    b.prompter.answer(Prompter::Answer::Yes);
    SendKeysButton(sender.session, false);
    EXPECT_EQ(b.prompter.messageTexts().last(), LoadText(1168));
    EXPECT_EQ(b.run("show keys").count('\n'), 12);

    // cmdNacitajKlucePriamo: the same keys come back into an empty lock,
    // once the operator accepts that the unit is named after the other lock.
    PtyLock receiver(b, "Oak street 5 copy");
    b.prompter.answer(Prompter::Answer::Yes);
    EXPECT_TRUE(DownloadKeysButton(receiver.session, false));
    EXPECT_TRUE(b.prompter.messageTexts().at(b.prompter.messageTexts().size() - 2).startsWith(LoadText(1157)));
    EXPECT_EQ(receiver.identifiers(), IdsOf(keys));
    EXPECT_EQ(receiver.lock.keys[12].Owner, "#12");
}

TEST(OverPty, RoundTripsThroughTheProgrammer)
{
    PtyBench b;
    b.line.lock().setName("Oak street 5");
    b.line.lock().setKeys({sim::makeKeyId(0x01, 0x42)});
    b.line.connect(sim::SimLine::Device::Programmer);
    ASSERT_TRUE(b.start()) << b.failure.toStdString();
    const QList<KeyRecord> keys = PtyKeys(7);

    // cmdPrenosKlucovNaPM, carried to the lock: its key memory is replaced.
    PtyLock sender(b, "Oak street 5", keys);
    b.run("medium apply");
    b.prompter.answer(Prompter::Answer::Yes);
    SendKeysButton(sender.session, true);
    EXPECT_EQ(b.prompter.messageTexts().last(), LoadText(1167));
    EXPECT_TRUE(b.run("medium carry").contains("took the keys"));
    const QString memory = b.run("show keys");
    for (const KeyRecord &k : keys)
        EXPECT_TRUE(memory.contains(k.Identifier)) << memory.toStdString();
    EXPECT_FALSE(memory.contains(QString::fromLatin1(sim::makeKeyId(0x01, 0x42))));

    // cmdPripravaPMNaNacitanieKlucov, carried to the lock, then
    // cmdNacitajKluceZPM into an empty lock of the same name.
    PtyLock receiver(b, "Oak street 5");
    receiver.lock.NazovSuboruZamkov = b.dir.file("Oak street 5 again.ZM");
    IniWrite(kLockSection, "Popis", "Oak street 5", receiver.lock.NazovSuboruZamkov);
    receiver.lock.load();
    b.run("medium apply");
    b.prompter.answer(Prompter::Answer::Yes);
    PrepareMediumButton(receiver.session, 3);
    EXPECT_EQ(b.prompter.messageTexts().last(), LoadText(1175) + " \"Oak street 5\"");
    EXPECT_TRUE(b.run("medium carry").contains("copied its keys"));
    b.run("medium apply");
    EXPECT_TRUE(DownloadKeysButton(receiver.session, true));
    EXPECT_EQ(receiver.identifiers(), IdsOf(keys));

    // cmdPripravPMNaPrenosZaznamnika.
    b.prompter.answer(Prompter::Answer::Yes);
    PrepareMediumButton(receiver.session, 2);
    EXPECT_EQ(b.prompter.messageTexts().last(), LoadText(1178) + " \"Oak street 5\"");
    EXPECT_TRUE(b.run("show medium").contains("type 2"));
}

namespace {

// One button's flow over the pseudo-terminal with a fault typed on the
// simulator's command input just before the click.
struct PtyFault {
    const char *name;
    std::function<void(PtyBench &)> devices; // before the line starts
    bool keysInFile;
    QString fault;
    QList<Prompter::Answer> answers; // question, retry
    std::function<void(TransferSession &)> click;
    QList<int> prompts; // texts asked before the closing message
    int closing;
    const char *stalledLabel; // where "not applied" shows while the medium is off
    int stalledText;
};

void LockOnLine(PtyBench &b)
{
    b.line.lock().setName("Oak street 5");
}

void ProgrammerWithBlankMedium(PtyBench &b)
{
    LockOnLine(b);
    b.line.connect(sim::SimLine::Device::Programmer);
    b.line.applyMedium();
}

void ProgrammerWithLockKeys(PtyBench &b)
{
    LockOnLine(b);
    b.line.lock().setKeys({sim::makeKeyId(0x01, 0x7701), sim::makeKeyId(0x01, 0x7702), sim::makeKeyId(0x01, 0x7703)});
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.type = '3';
    m.setHeader(h);
    b.line.setMedium(m, sim::SimLine::MediumPlace::InHand);
    b.line.carryMedium();
    b.line.connect(sim::SimLine::Device::Programmer);
    b.line.applyMedium();
}

const auto Yes = Prompter::Answer::Yes;

const PtyFault kPtyFaults[] = {
    {"send to the unit, reply dropped",
     LockOnLine,
     true,
     "fault drop",
     {Yes, Yes},
     [](TransferSession &s) { SendKeysButton(s, false); },
     {1164, 2708},
     1168,
     nullptr,
     0},
    {"download from the unit, count garbled",
     [](PtyBench &b) {
         LockOnLine(b);
         b.line.lock().setKeys(
             {sim::makeKeyId(0x01, 0x7701), sim::makeKeyId(0x01, 0x7702), sim::makeKeyId(0x01, 0x7703)});
     },
     false,
     "fault garble on P",
     {Yes},
     [](TransferSession &s) { DownloadKeysButton(s, false); },
     {2402},
     1152,
     nullptr,
     0},
    {"send to the medium, medium lifted",
     ProgrammerWithBlankMedium,
     true,
     "medium stall 2",
     {Yes},
     [](TransferSession &s) { SendKeysButton(s, true); },
     {1166},
     1167,
     "lblLog",
     2706},
    {"download from the medium, medium lifted",
     ProgrammerWithLockKeys,
     false,
     "medium stall 2",
     {},
     [](TransferSession &s) { DownloadKeysButton(s, true); },
     {},
     1152,
     "lblLogPM",
     2603},
    {"prepare for keys, reply garbled",
     ProgrammerWithBlankMedium,
     false,
     "fault garble",
     {Yes, Yes},
     [](TransferSession &s) { PrepareMediumButton(s, 3); },
     {1174, 2805},
     1175,
     nullptr,
     0},
    {"prepare for the register, medium lifted",
     ProgrammerWithBlankMedium,
     false,
     "medium stall 2",
     {Yes},
     [](TransferSession &s) { PrepareMediumButton(s, 2); },
     {1177},
     1178,
     nullptr,
     0},
};

class OverPtyFaults : public ::testing::TestWithParam<PtyFault> {};

} // namespace

TEST_P(OverPtyFaults, EndsWellAfterTheRetryOrTheWait)
{
    const PtyFault &c = GetParam();
    PtyBench b;
    c.devices(b);
    ASSERT_TRUE(b.start()) << b.failure.toStdString();
    const QList<KeyRecord> keys = PtyKeys(3);
    PtyLock lock(b, "Oak street 5", c.keysInFile ? keys : QList<KeyRecord>{});
    for (Prompter::Answer a : c.answers)
        b.prompter.answer(a);
    // The operator reads each question for a moment; meanwhile the rest of a
    // spoilt reply still comes in and is dropped.
    b.prompter.whileAnswering = [] {
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    EXPECT_FALSE(b.run(c.fault).startsWith("error"));
    c.click(lock.session);

    QStringList asked = b.prompter.messageTexts();
    ASSERT_FALSE(asked.isEmpty());
    const QString closing = asked.takeLast();
    EXPECT_TRUE(closing.startsWith(LoadText(c.closing))) << closing.toStdString();
    ASSERT_EQ(asked.size(), c.prompts.size()) << asked.join(" | ").toStdString();
    for (qsizetype i = 0; i < asked.size(); ++i)
        EXPECT_TRUE(asked[i].startsWith(LoadText(c.prompts[i]))) << asked[i].toStdString();
    if (c.stalledLabel) {
        const RecordedRun &run = b.host.runs.back();
        const QStringList shown = QString(c.stalledLabel) == "lblLog" ? run.logs : run.labels.value(c.stalledLabel);
        EXPECT_TRUE(shown.contains(LoadText(c.stalledText))) << "the medium lifted off the probe is shown";
        EXPECT_GT(run.bells, 0);
    }
    if (!c.keysInFile && c.closing == 1152) {
        EXPECT_EQ(lock.identifiers(), IdsOf(keys));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, OverPtyFaults, ::testing::ValuesIn(kPtyFaults),
                         [](const ::testing::TestParamInfo<PtyFault> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

namespace {

// A line that does not behave: each row is a way a transfer could report
// success that is not true, or keep the operator waiting for nothing.
struct LineTrouble {
    const char *name;
    std::function<void(PtyBench &)> devices; // before the line starts
    int keysInFile;                          // keys of the lock (0: an empty lock to download into)
    QStringList simulator;                   // typed on the simulator's command input before the click
    QList<Prompter::Answer> answers;
    std::function<void(TransferSession &)> click;
    QList<int> messages; // what each message begins with, the closing one last
    // The adapter is pulled out when lblLog first shows this text.
    QString pullAdapterAt;
    std::function<void(PtyBench &, const QStringList &messages)> check;
    // On a slow machine the late answer may come while the first question is
    // still up; then draining takes it away and one question fewer is asked.
    bool lateMayBeDrained = false;
};

const auto No = Prompter::Answer::No;

QString Key(int i)
{
    return QString::fromLatin1(sim::makeKeyId(0x01, 0x7700 + quint64(i)));
}

void UnitWithThreeKeys(PtyBench &b)
{
    LockOnLine(b);
    b.line.lock().setKeys({Key(1).toLatin1(), Key(2).toLatin1(), Key(3).toLatin1()});
}

void StoredKeysAre(PtyBench &b, const QStringList &ids, const QString &popis = "Oak street 5")
{
    CurrentLock lock;
    lock.NazovSuboruZamkov = b.dir.file(popis + ".ZM");
    lock.load();
    QStringList stored;
    for (qsizetype i = 1; i < lock.keys.size(); ++i)
        stored << lock.keys[i].Identifier;
    EXPECT_EQ(stored, ids);
}

const LineTrouble kTroubles[] = {
    // A late "OK" to "@V" is taken for the next command's on the retry; the
    // unit's refusal of the last key then hides behind it.
    {"direct send, late answer, memory full",
     LockOnLine,
     3,
     {"memory 2", "fault late 1800 V"},
     {Yes, Yes, Yes, No},
     [](TransferSession &s) { SendKeysButton(s, false); },
     {1164, 2708, 2708, 2708, 1170},
     {},
     [](PtyBench &b, const QStringList &m) {
         EXPECT_TRUE(m[1].contains(LoadText(4001).arg(LoadText(2701)))) << m[1].toStdString();
         EXPECT_TRUE(m[3].contains(LoadText(4002).arg("ERR", LoadText(2703) + "3/3"))) << m[3].toStdString();
         EXPECT_TRUE(m[4].endsWith(LoadText(4005).arg(2).arg(3))) << m[4].toStdString();
         EXPECT_EQ(b.run("show keys").count('\n'), 2);
     }},
    {"medium send, late answer to @T=1",
     ProgrammerWithBlankMedium,
     3,
     {"fault late 1800 T=1"},
     {Yes, Yes, Yes},
     [](TransferSession &s) { SendKeysButton(s, true); },
     {1166, 2708, 2708, 1167},
     {},
     [](PtyBench &b, const QStringList &m) {
         if (m.size() == 4) {
             // Found out at "@T=1" at the latest (or earlier, when two answers came at once).
             EXPECT_TRUE(m[2].contains(LoadText(4003).section('%', 0, 0))) << m[2].toStdString();
         }
         EXPECT_TRUE(b.run("show medium").contains("type 1")) << "the medium holds the keys when success is shown";
     },
     true},
    {"preparation, late answer to @T=",
     ProgrammerWithBlankMedium,
     0,
     {"fault late 1800 T="},
     {Yes, Yes, Yes},
     [](TransferSession &s) { PrepareMediumButton(s, 3); },
     {1174, 2805, 2805, 1175},
     {},
     [](PtyBench &b, const QStringList &) {
         EXPECT_TRUE(b.run("show medium").contains("type 3, name \"Oak street 5"))
             << "the medium is set when success is shown";
     },
     true},
    {"direct send, the unit refuses the last key",
     LockOnLine,
     3,
     {"memory 2"},
     {Yes, No},
     [](TransferSession &s) { SendKeysButton(s, false); },
     {1164, 2708, 1170},
     {},
     [](PtyBench &, const QStringList &m) { EXPECT_TRUE(m[2].endsWith(LoadText(4005).arg(2).arg(3))); }},
    // The adapter is pulled out in the middle of a send and plugged in again.
    {"direct send, port gone and back",
     LockOnLine,
     40,
     {},
     {Yes},
     [](TransferSession &s) { SendKeysButton(s, false); },
     {1164, 4004, 1170},
     LoadText(2703) + "10/40",
     [](PtyBench &b, const QStringList &m) {
         EXPECT_TRUE(m[1].startsWith(LoadText(4004).arg(b.devices.portName()))) << m[1].toStdString();
         // Pulled while the tenth key (or the eleventh) was on its way.
         EXPECT_TRUE(m[2].endsWith(LoadText(4010).arg(9).arg(10).arg(40)) ||
                     m[2].endsWith(LoadText(4010).arg(10).arg(11).arg(40)))
             << m[2].toStdString();
     }},
    {"header split after its first character",
     ProgrammerWithLockKeys,
     0,
     {"header split"},
     {},
     [](TransferSession &s) { DownloadKeysButton(s, true); },
     {1152},
     {},
     [](PtyBench &b, const QStringList &) {
         StoredKeysAre(b, {Key(1), Key(2), Key(3)});
     }},
    {"header in adapter pieces, OK after it",
     ProgrammerWithLockKeys,
     0,
     {"header long ok", "chunk 64"},
     {},
     [](TransferSession &s) { DownloadKeysButton(s, true); },
     {1152},
     {},
     [](PtyBench &b, const QStringList &) {
         StoredKeysAre(b, {Key(1), Key(2), Key(3)});
     }},
    {"key list in lower case",
     UnitWithThreeKeys,
     0,
     {"fault lower on P"},
     {},
     [](TransferSession &s) { DownloadKeysButton(s, false); },
     {1152},
     {},
     [](PtyBench &b, const QStringList &) {
         StoredKeysAre(b, {Key(1), Key(2), Key(3)});
     }},
    {"key list with a digit changed on the way",
     UnitWithThreeKeys,
     0,
     {"fault flip on P"},
     {Yes},
     [](TransferSession &s) { DownloadKeysButton(s, false); },
     {2406, 1153},
     {},
     [](PtyBench &b, const QStringList &) {
         StoredKeysAre(b, {Key(1), Key(3)});
     }},
    // The operator left the line switched to the programmer: it must not
    // take the keys meant for the unit, nor the unit those for the medium.
    {"direct send, the programmer on the line",
     ProgrammerWithBlankMedium,
     3,
     {},
     {Yes},
     [](TransferSession &s) { SendKeysButton(s, false); },
     {1164, 4012, 1170},
     {},
     [](PtyBench &b, const QStringList &) {
         EXPECT_TRUE(b.run("show programmer").contains(", 0 keys")) << "the programmer took nothing";
     }},
    {"medium send, the unit on the line",
     LockOnLine,
     3,
     {},
     {Yes},
     [](TransferSession &s) { SendKeysButton(s, true); },
     {1166, 4013, 1170},
     {},
     [](PtyBench &b, const QStringList &) { EXPECT_TRUE(b.run("show keys").contains("no keys")); }},
    // The "not applied correctly" message invites another medium between
    // the header read and the read-out.
    {"download from the medium, medium swapped after the header",
     ProgrammerWithLockKeys,
     0,
     {"medium swap Elm street 9"},
     {},
     [](TransferSession &s) { DownloadKeysButton(s, true); },
     {4014, 1153},
     {},
     [](PtyBench &b, const QStringList &m) {
         EXPECT_EQ(m[0], LoadText(4014).arg("Oak street 5", "Elm street 9"));
         StoredKeysAre(b, {});
     }},
    {"medium keys with a digit changed on the way",
     ProgrammerWithLockKeys,
     0,
     {"fault flip on N"},
     {No},
     [](TransferSession &s) { DownloadKeysButton(s, true); },
     {2605, 1153},
     {},
     [](PtyBench &b, const QStringList &) { StoredKeysAre(b, {}); }},
    // A unit that takes 1.5 s over "@V" and 0.1 s per key, with room for 7
    // of the 8: the answer to a timed-out "@V" comes during the next attempt.
    {"direct send, slow @V, memory for 7 of 8",
     LockOnLine,
     8,
     {"slow 1500 V", "slow 100 Z=", "memory 7"},
     {Yes, Yes, Yes, No},
     [](TransferSession &s) { SendKeysButton(s, false); },
     {1164, 2708, 2708, 2708, 1170},
     {},
     [](PtyBench &b, const QStringList &m) {
         EXPECT_TRUE(m[4].endsWith(LoadText(4006))) << m[4].toStdString();
         EXPECT_LE(b.run("show keys").count('\n'), 7);
     }},
    // All at once, as an adapter hands over a reply it collected.
    {"key list longer than announced",
     UnitWithThreeKeys,
     0,
     {"pace off", "fault extra on P"},
     {Yes},
     [](TransferSession &s) { DownloadKeysButton(s, false); },
     {4007, 1153},
     {},
     [](PtyBench &b, const QStringList &m) {
         EXPECT_EQ(m[0], LoadText(4007).arg(4).arg(3));
         StoredKeysAre(b, {Key(1), Key(2), Key(3)});
     }},
};

class OverPtyTrouble : public ::testing::TestWithParam<LineTrouble> {};

} // namespace

TEST_P(OverPtyTrouble, NoSuccessThatIsNotTrue)
{
    const LineTrouble &c = GetParam();
    PtyBench b;
    b.devices.linkPath = b.dir.file("zor-port");
    c.devices(b);
    ASSERT_TRUE(b.start()) << b.failure.toStdString();
    // As the program does: a port that has gone comes back when its device does.
    LinkReconnector reconnector(b.link, OpenSerialLink,
                                [&b](std::unique_ptr<SerialPort> port) { b.devices.replacePort(std::move(port)); });
    PtyLock lock(b, "Oak street 5", PtyKeys(c.keysInFile));
    for (Prompter::Answer a : c.answers)
        b.prompter.answer(a);
    // The operator reads each message for half a second.
    b.prompter.whileAnswering = [] {
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    QElapsedTimer sinceHangUp;
    if (!c.pullAdapterAt.isEmpty())
        b.host.cancelWhen = [&](const RecordedRun &run) {
            if (!sinceHangUp.isValid() && run.logs.contains(c.pullAdapterAt)) {
                sinceHangUp.start();
                EXPECT_TRUE(b.run("port hangup").startsWith("port"));
            }
            return false;
        };
    for (const QString &command : c.simulator)
        EXPECT_FALSE(b.run(command).startsWith("error")) << command.toStdString();
    c.click(lock.session);

    const QStringList messages = b.prompter.messageTexts();
    QList<int> expected = c.messages;
    if (c.lateMayBeDrained && messages.size() == expected.size() - 1)
        expected.removeAt(2);
    ASSERT_EQ(messages.size(), expected.size()) << messages.join(" | ").toStdString();
    for (qsizetype i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(messages[i].startsWith(LoadText(expected[i]).section('%', 0, 0))) << messages[i].toStdString();
    if (c.check)
        c.check(b, messages);
    if (!sinceHangUp.isValid())
        return;
    // Ended at once (the two messages took their half second each), not
    // after a 10-second wait for an answer; room is left for a busy machine.
    EXPECT_LT(sinceHangUp.elapsed(), 8000);
    // Plugged in again: the same name comes back and is reopened by itself.
    EXPECT_FALSE(b.link.linkOpen());
    EXPECT_TRUE(reconnector.looking());
    EXPECT_TRUE(b.run("port back").startsWith("port back"));
    QElapsedTimer back;
    back.start();
    while (!b.link.linkOpen() && back.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(b.link.linkOpen()) << "reopened without the operator";
    EXPECT_FALSE(reconnector.looking());
    b.prompter.answer(Yes);
    SendKeysButton(lock.session, false);
    EXPECT_TRUE(b.prompter.messageTexts().last().startsWith(LoadText(1168)));
    EXPECT_EQ(b.run("show keys").count('\n'), 40);
}
INSTANTIATE_TEST_SUITE_P(Trouble, OverPtyTrouble, ::testing::ValuesIn(kTroubles),
                         [](const ::testing::TestParamInfo<LineTrouble> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

namespace {

// One exchange against devices that take their time over every command.
struct SlowExchange {
    const char *name;
    std::function<void(PtyBench &)> devices;
    int keysInFile;
    std::function<void(TransferSession &)> click;
    int success; // the closing message of a success
    // What the device holds when the exchange went through.
    std::function<bool(PtyBench &)> holds;
};

} // namespace

// Every command takes the device 0.05 s to 3 s, and the operator answers each
// retry question at once: whatever the speed, success is reported only when
// the device holds what was sent.
TEST(OverPty, SlowDevicesNeverReportWorkNotDone)
{
    const SlowExchange exchanges[] = {
        {"direct send", LockOnLine, 3, [](TransferSession &s) { SendKeysButton(s, false); }, 1168,
         [](PtyBench &b) {
             const QString keys = b.run("show keys");
             return keys.count('\n') == 3 && keys.contains(Key(1)) && keys.contains(Key(3));
         }},
        {"medium send", ProgrammerWithBlankMedium, 3, [](TransferSession &s) { SendKeysButton(s, true); }, 1167,
         [](PtyBench &b) {
             const QString medium = b.run("show medium");
             return medium.contains("type 1") && medium.contains("3 keys");
         }},
        {"preparation for keys", ProgrammerWithBlankMedium, 0, [](TransferSession &s) { PrepareMediumButton(s, 3); },
         1175, [](PtyBench &b) { return b.run("show medium").contains("type 3, name \"Oak street 5"); }},
        {"preparation for the register", ProgrammerWithBlankMedium, 0,
         [](TransferSession &s) { PrepareMediumButton(s, 2); }, 1178,
         [](PtyBench &b) { return b.run("show medium").contains("type 2, name \"Oak street 5"); }},
    };
    for (const SlowExchange &e : exchanges) {
        for (int ms : {50, 100, 500, 1500, 3000}) {
            SCOPED_TRACE(testing::Message() << e.name << ", " << ms << " ms per command");
            PtyBench b;
            e.devices(b);
            ASSERT_TRUE(b.start()) << b.failure.toStdString();
            PtyLock lock(b, "Oak street 5", PtyKeys(e.keysInFile));
            EXPECT_FALSE(b.run(QString("slow %1").arg(ms)).startsWith("error"));
            for (Prompter::Answer a : {Yes, Yes, Yes, No})
                b.prompter.answer(a);
            e.click(lock.session);
            const QString closing = b.prompter.messageTexts().last();
            const bool reported = closing.startsWith(LoadText(e.success));
            if (reported) {
                EXPECT_TRUE(e.holds(b)) << "success was reported for work not done";
            }
            // Every wait of these exchanges is a second or more.
            if (ms <= 500) {
                EXPECT_TRUE(reported) << closing.toStdString();
            }
        }
    }
}

TEST(OverPty, AKeyReportCutOffByAHangUpIsNotGluedToTheNext)
{
    PtyBench b;
    b.devices.linkPath = b.dir.file("zor-port");
    UnitWithThreeKeys(b);
    ASSERT_TRUE(b.start()) << b.failure.toStdString();
    LinkReconnector reconnector(b.link, OpenSerialLink,
                                [&b](std::unique_ptr<SerialPort> port) { b.devices.replacePort(std::move(port)); });
    QStringList touched;
    b.link.onTouchedKey = [&touched](const QString &id) { touched << id; };
    auto waitFor = [](const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    EXPECT_TRUE(b.run("port hangup half").startsWith("port"));
    ASSERT_TRUE(waitFor([&b] { return !b.link.linkOpen(); }));
    EXPECT_TRUE(b.run("port back").startsWith("port back"));
    ASSERT_TRUE(waitFor([&b] { return b.link.linkOpen(); }));
    EXPECT_FALSE(b.run("touch #2").startsWith("error"));
    ASSERT_TRUE(waitFor([&touched] { return !touched.isEmpty(); }));
    EXPECT_EQ(touched, QStringList{Key(2)});
}
