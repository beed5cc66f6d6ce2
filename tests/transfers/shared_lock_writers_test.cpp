// The transfers' writes of the lock file while another program (as on
// another PC sharing the database folder) writes or removes the same lock.
#include "transfer_bench.h"

#include "../keys/key_test_ids.h"
#include "storage/date_formats.h"
#include "texts/load_text.h"
#include "transfers/download_keys.h"
#include "transfers/send_keys.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using A = Prompter::Answer;

// What another program does to the lock once, in the middle of a transfer.
void OnceDuringTheRun(TransferBench &b, const std::function<void()> &elsewhere)
{
    b.onTurn = [&b, elsewhere, done = false]() mutable {
        if (!done && b.turns > 2) {
            done = true;
            elsewhere();
        }
    };
}

void SavedElsewhere(const QString &lockFile, const std::function<void(CurrentLock &)> &edit)
{
    CurrentLock other;
    other.NazovSuboruZamkov = lockFile;
    other.load();
    edit(other);
    FakeClock later;
    ASSERT_TRUE(other.save(later));
}

QStringList Owners(const KeyList &keys)
{
    QStringList owners;
    for (qsizetype i = 1; i < keys.size(); ++i)
        owners << keys[i].Owner;
    owners.sort();
    return owners;
}

} // namespace

TEST(SharedLockWriters, KeysDownloadedWhileAnotherPCSavesTheLockKeepItsKeys)
{
    // The download used to hold the file as it was read before the transfer
    // and write it back afterwards, over the other program's key.
    TransferBench b;
    b.makeLock("Oak street 5");
    b.line().lock().setName("Oak street 5");
    b.line().lock().setKeys({TestKeyId(0x2001).toLatin1(), TestKeyId(0x2002).toLatin1()});
    OnceDuringTheRun(b, [&b] {
        SavedElsewhere(b.lock.NazovSuboruZamkov, [](CurrentLock &other) { other.keys.append(TestKey(9, "Eva")); });
    });
    EXPECT_TRUE(DownloadKeysButton(b.session, false));
    const KeyList onDisk = LoadLockFile(b.lock.NazovSuboruZamkov).keys;
    EXPECT_EQ(Owners(onDisk), (QStringList{"#1", "#2", "Eva"}));
    EXPECT_EQ(b.lockEntry("PocetKlucov"), "3");
    EXPECT_EQ(b.lock.keys, onDisk);
}

TEST(SharedLockWriters, TheTimeOfASendDoesNotMakeALockRemovedElsewhereAgain)
{
    // The stamp used to be written into whatever was at the path: a removed
    // lock came back as a nameless file holding only the time.
    for (bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "deleted");
        TransferBench b;
        b.makeLock("Oak street 5", {TestKey(1, "Ann"), TestKey(2, "Ben")});
        const QString file = b.lock.NazovSuboruZamkov;
        const QString moved = b.dir.file("Elm street 1.ZM");
        OnceDuringTheRun(b, [&] { renamed ? QFile::rename(file, moved) : QFile::remove(file); });
        b.prompter.answer(A::Yes);
        SendKeysButton(b.session, false);
        EXPECT_FALSE(QFile::exists(file));
        if (renamed) {
            EXPECT_TRUE(IniRead(kLockSection, "CasPoslednejAktualizacie", moved).isEmpty());
        }
    }
}

TEST(SharedLockWriters, TheTimeOfASendKeepsWhatAnotherPCSavedMeanwhile)
{
    TransferBench b;
    b.makeLock("Oak street 5", {TestKey(1, "Ann"), TestKey(2, "Ben")});
    OnceDuringTheRun(b, [&b] {
        SavedElsewhere(b.lock.NazovSuboruZamkov, [](CurrentLock &other) {
            other.keys[2].Owner = "Ben moved out";
            other.keys.append(TestKey(3, "Cyril"));
        });
    });
    b.prompter.answer(A::Yes);
    EXPECT_TRUE(SendKeysButton(b.session, false));
    EXPECT_EQ(Owners(LoadLockFile(b.lock.NazovSuboruZamkov).keys), (QStringList{"Ann", "Ben moved out", "Cyril"}));
    // The unit holds Ann's and Ben's keys, not Cyril's: the lock must show as
    // changed after the send, not as up to date with it.
    const QDateTime sent = DateFormats::parseGeneral(b.lockEntry("CasPoslednejAktualizacie"));
    const QDateTime changed = DateFormats::parseGeneral(b.lockEntry("CasPoslednejZmenyVUdajoch"));
    ASSERT_TRUE(sent.isValid() && changed.isValid());
    EXPECT_GT(changed, sent);
    // The current lock shows what the file holds now.
    EXPECT_EQ(Owners(b.lock.keys), (QStringList{"Ann", "Ben moved out", "Cyril"}));
}
