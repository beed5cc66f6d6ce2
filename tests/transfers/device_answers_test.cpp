// What the devices answer is taken for nothing it is not: the wrong device on
// the line, a medium changed after its header was read, an identifier spoilt
// on the way, an answer that is neither "OK" nor a refusal, a lock file that
// cannot take what the transfer has to write into it.
#include "transfer_bench.h"

#include "../keys/key_test_ids.h"
#include "support/file_size_limit.h"
#include "texts/load_text.h"
#include "transfers/compare_keys.h"
#include "transfers/download_keys.h"
#include "transfers/send_keys.h"

#include <gtest/gtest.h>

namespace {

using A = Prompter::Answer;

QList<KeyRecord> Keys(int n)
{
    QList<KeyRecord> keys;
    for (int i = 1; i <= n; ++i)
        keys << TestKey(0x3100 + i, QString("Owner %1").arg(i));
    return keys;
}

QList<QByteArray> Ids(const QList<KeyRecord> &keys)
{
    QList<QByteArray> ids;
    for (const KeyRecord &k : keys)
        ids << k.Identifier.toLatin1();
    return ids;
}

// A medium the lock "Oak street 5" filled with its three keys, on the programmer.
void KeysMediumOnTheProgrammer(TransferBench &b)
{
    b.line().lock().setName("Oak street 5");
    b.line().lock().setKeys(Ids(Keys(3)));
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.name = "Oak street 5";
    h.type = '3';
    m.setHeader(h);
    b.line().setMedium(m, sim::SimLine::MediumPlace::InHand);
    b.line().carryMedium();
    b.line().connect(sim::SimLine::Device::Programmer);
    b.line().applyMedium();
}

} // namespace

TEST(DeviceAnswers, TheWrongDeviceGetsNothingWritten)
{
    struct Row {
        const char *name;
        bool programmerOnLine;
        std::function<bool(TransferSession &)> run;
        QString message;
        int closing;
    };
    const Row rows[] = {
        {"direct send, programmer on the line", true, [](TransferSession &s) { return SendKeys(s, false); },
         LoadText(4012), 1170},
        {"medium send, unit on the line", false, [](TransferSession &s) { return SendKeys(s, true); },
         LoadText(4013).arg("Oak street 5"), 1170},
        {"direct download, programmer on the line", true,
         [](TransferSession &s) { return DownloadKeysButton(s, false); }, LoadText(4012), 1153},
        {"compare with the lock, programmer on the line", true,
         [](TransferSession &s) { return CompareWithLockButton(s).has_value(); }, LoadText(4012), 3849},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TransferBench b;
        const bool download = r.closing != 1170;
        b.makeLock("Oak street 5", download ? QList<KeyRecord>{} : Keys(3));
        b.line().lock().setName("Oak street 5");
        b.line().lock().setKeys(Ids(Keys(1)));
        if (r.programmerOnLine)
            b.line().connect(sim::SimLine::Device::Programmer);
        EXPECT_FALSE(r.run(b.session));
        const QStringList texts = b.prompter.messageTexts();
        ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
        EXPECT_EQ(texts[0], r.message);
        EXPECT_TRUE(texts[1].startsWith(LoadText(r.closing))) << texts[1].toStdString();
        EXPECT_EQ(b.commands(), QStringList{"@S"});
        EXPECT_EQ(b.line().lock().keys(), Ids(Keys(1)));
        EXPECT_TRUE(b.line().programmer().keys().isEmpty());
        if (!download) {
            EXPECT_TRUE(b.lockEntry("CasPoslednejAktualizacie").endsWith(LoadText(1169)));
        }
    }
}

TEST(DeviceAnswers, AMediumChangedAfterItsHeaderStoresNothing)
{
    TransferBench b;
    b.makeLock("Oak street 5");
    KeysMediumOnTheProgrammer(b);
    const QByteArray before = b.lockBytes();
    b.line().swapMediumAfter("F", "Elm street 9");
    EXPECT_FALSE(DownloadKeysButton(b.session, true));
    EXPECT_EQ(b.prompter.messageTexts(),
              (QStringList{LoadText(4014).arg("Oak street 5", "Elm street 9"), LoadText(1153) + " \"Oak street 5\""}));
    EXPECT_EQ(b.lockBytes(), before);
}

TEST(DeviceAnswers, AnIdentifierSpoiltOnTheWayIsABadLine)
{
    // One digit of the first key changed: still hexadecimal, but its check
    // byte no longer fits. Nothing of it reaches the lock.
    TransferBench b;
    b.makeLock("Oak street 5");
    KeysMediumOnTheProgrammer(b);
    b.line().flipNextReplyDigit();
    b.line().aimFaultsAt("N");
    b.prompter.answer(A::No);
    EXPECT_FALSE(DownloadKeysButton(b.session, true));
    EXPECT_EQ(b.prompter.messageTexts(), (QStringList{LoadText(2605), LoadText(1153) + " \"Oak street 5\""}));
    b.lock.load();
    EXPECT_EQ(b.lock.keyCount(), 0);
    EXPECT_TRUE(IniRead(kLockSection, "1", b.lock.NazovSuboruZamkov).isEmpty());

    // Asked again, the medium reads well.
    TransferBench c;
    c.makeLock("Oak street 5");
    KeysMediumOnTheProgrammer(c);
    c.line().flipNextReplyDigit();
    c.line().aimFaultsAt("N");
    c.prompter.answer(A::Yes);
    EXPECT_TRUE(DownloadKeysButton(c.session, true));
    c.lock.load();
    EXPECT_EQ(c.lock.keyCount(), 3);
}

TEST(DeviceAnswers, OnlyAClearRefusalSaysHowManyKeysTheUnitHolds)
{
    // The second key's "OK" is garbled on the way: the unit stored it, the
    // program cannot know. A plain "ERR" (memory full) says it was not stored.
    struct Row {
        const char *name;
        std::function<void(sim::SimLine &)> fault;
        QString state;
        int unitHolds;
    };
    const Row rows[] = {
        {"garbled answer", [](sim::SimLine &l) { l.garbleNextLine(); }, LoadText(4010).arg(1).arg(2).arg(3), 2},
        {"refusal", [](sim::SimLine &l) { l.lock().setCapacity(1); }, LoadText(4005).arg(1).arg(3), 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TransferBench b;
        const QList<KeyRecord> keys = Keys(3);
        b.makeLock("Oak street 5", keys);
        const QString firstZ = "@Z=" + keys[0].Identifier.toLower();
        bool armed = false;
        b.onTurn = [&] {
            if (!armed && b.commands().endsWith(firstZ)) {
                armed = true;
                r.fault(b.line());
            }
        };
        b.prompter.answer(A::No);
        EXPECT_FALSE(SendKeys(b.session, false));
        EXPECT_EQ(b.prompter.messageTexts().last(), LoadText(1170) + "\r\n" + r.state);
        EXPECT_EQ(b.line().lock().keys().size(), r.unitHolds);
    }
}

TEST(DeviceAnswers, ALockFileThatCannotBeWrittenIsReported)
{
    // The disk refuses every write that would make a file larger than the
    // lock file is now: the keys downloaded and the time of a send cannot be
    // stored, and the message says why.
    for (bool download : {true, false}) {
        SCOPED_TRACE(download ? "download" : "send");
        TransferBench b;
        b.makeLock("Oak street 5", download ? QList<KeyRecord>{} : Keys(2));
        b.line().lock().setName("Oak street 5");
        b.line().lock().setKeys(Ids(Keys(2)));
        const QByteArray before = b.lockBytes();
        FileSizeLimit full(rlim_t(before.size()));
        const bool result = download ? DownloadKeysButton(b.session, false) : SendKeys(b.session, false);
        full.lift();
        EXPECT_EQ(result, !download) << "the send itself went well";
        const QStringList texts = b.prompter.messageTexts();
        ASSERT_GE(texts.size(), 2);
        const QString &reported = texts[download ? 0 : 1];
        EXPECT_TRUE(reported.startsWith(LoadText(3710))) << reported.toStdString();
        EXPECT_TRUE(reported.contains(b.lock.NazovSuboruZamkov)) << reported.toStdString();
        EXPECT_FALSE(reported.endsWith("\"\n")) << "the system's reason follows the file";
        EXPECT_EQ(b.lockBytes(), before);
    }
}
