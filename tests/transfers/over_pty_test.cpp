// Each exchange once through the real port class over a pseudo-terminal,
// against the simulator pacing the line at 9600 bit/s.
#include "pty_bench.h"

#include "sim/sim_util.h"
#include "sim/transfer_medium.h"
#include "texts/load_text.h"
#include "transfers/download_keys.h"
#include "transfers/medium_header.h"
#include "transfers/prepare_medium.h"
#include "transfers/send_keys.h"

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

    // cmdNacitajKlucePriamo: the same keys come back into an empty lock.
    PtyLock receiver(b, "Oak street 5 copy");
    EXPECT_TRUE(DownloadKeysButton(receiver.session, false));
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
