// Comparing the keys a unit holds with the current lock's: the comparison
// itself, the read-back that changes nothing, adopting unknown keys and the
// check after a direct send.
#include "transfer_bench.h"

#include "../keys/key_test_ids.h"
#include "texts/load_text.h"
#include "transfers/compare_keys.h"
#include "transfers/send_keys.h"

#include <gtest/gtest.h>

namespace {

using A = Prompter::Answer;

QStringList Owners(const QList<KeyRecord> &keys)
{
    QStringList out;
    for (const KeyRecord &k : keys)
        out << k.Owner;
    return out;
}

QList<QByteArray> Latin1(const QStringList &ids)
{
    QList<QByteArray> out;
    for (const QString &id : ids)
        out << id.toLatin1();
    return out;
}

} // namespace

TEST(KeyComparison, Table)
{
    const QString a = TestKeyId(1), b = TestKeyId(2), c = TestKeyId(3), d = TestKeyId(4);
    struct Row {
        const char *why;
        QStringList unit;
        KeyList lock;
        QStringList unitOnly;
        QStringList lockOnly; // owners
        int inBoth;
    };
    const Row rows[] = {
        {"both empty", {}, TestKeyList({}), {}, {}, 0},
        {"same keys, other order and case",
         {b.toLower(), a},
         TestKeyList({TestKey(1, "Ann"), TestKey(2, "Bob")}),
         {},
         {},
         2},
        {"unit empty", {}, TestKeyList({TestKey(1, "Ann")}), {}, {"Ann"}, 0},
        {"lock empty", {a, b}, TestKeyList({}), {a, b}, {}, 0},
        {"both sides differ",
         {d.toLower(), a, c},
         TestKeyList({TestKey(1, "Ann"), TestKey(2, "Bob")}),
         {d, c},
         {"Bob"},
         1},
        {"a key twice on either side counts once",
         {a, a, c},
         TestKeyList({TestKey(1, "Ann"), TestKey(2, "Bob"), TestKey(2, "Bob again")}),
         {c},
         {"Bob"},
         1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        const KeyComparison got = CompareKeys(r.unit, r.lock);
        EXPECT_EQ(got.unitOnly, r.unitOnly);
        EXPECT_EQ(Owners(got.lockOnly), r.lockOnly);
        EXPECT_EQ(got.inBoth, r.inBoth);
        EXPECT_EQ(got.identical(), r.unitOnly.isEmpty() && r.lockOnly.isEmpty());
    }
}

TEST(KeyComparison, UnknownKeysJoinAsADownloadStoresThem)
{
    KeyList keys = TestKeyList({TestKey(1, "Ann"), TestKey(2, "Bob")});
    const QString c = TestKeyId(3), d = TestKeyId(4);
    EXPECT_EQ(AddUnitKeys(keys, {c.toLower(), TestKeyId(1), d, c}), 2);
    ASSERT_EQ(keys.size(), 5);
    EXPECT_EQ(keys[3].Identifier, c); // stored in capitals
    EXPECT_EQ(keys[3].Owner, "#3");
    EXPECT_EQ(keys[4].Identifier, d);
    EXPECT_EQ(keys[4].Owner, "#4");
    EXPECT_TRUE(keys[4].Note.isEmpty() && keys[4].OrdinalNumber.isEmpty() && !keys[4].VotingRight);
}

TEST(CompareWithLock, ReadsTheUnitAndChangesNothing)
{
    TransferBench b;
    b.makeLock("Oak street 5", {TestKey(1, "Ann"), TestKey(2, "Bob")});
    b.line().setPaced(true);
    b.line().lock().setKeys(Latin1({TestKeyId(2), TestKeyId(9)}));
    const QByteArray before = b.lockBytes();

    const std::optional<QStringList> unit = CompareWithLockButton(b.session);
    ASSERT_TRUE(unit);
    const KeyComparison c = CompareKeys(*unit, b.lock.keys);
    EXPECT_EQ(c.unitOnly, QStringList{TestKeyId(9)});
    EXPECT_EQ(Owners(c.lockOnly), QStringList{"Ann"});
    EXPECT_EQ(c.inBoth, 1);
    EXPECT_EQ(b.commands(), (QStringList{"@S", "@P"}));
    EXPECT_EQ(b.lockBytes(), before);
    EXPECT_EQ(b.host.runs[0].kind, TransferKind::NacitajKluceZoZamku);
    EXPECT_TRUE(b.prompter.messageTexts().isEmpty());
    EXPECT_FALSE(b.link.CaptureOn);

    // Adopting the unknown key keeps the lock's own keys and saves at once.
    ASSERT_TRUE(AdoptUnitKeys(b.lock, c.unitOnly, b.clock, QString(), b.prompter));
    b.lock.load();
    ASSERT_EQ(b.lock.keyCount(), 3);
    EXPECT_EQ(b.lock.keys[3].Identifier, TestKeyId(9));
    EXPECT_EQ(b.lock.keys[3].Owner, "#3");
    EXPECT_EQ(b.lock.keys[1].Owner, "Ann");
    EXPECT_TRUE(CompareKeys(*unit, b.lock.keys).unitOnly.isEmpty());
}

TEST(CompareWithLock, IncompleteListIsNotCompared)
{
    // A list cut short or with a spoilt line would show keys as missing that
    // the unit holds: the operator is asked to try again, and "No" fails.
    const QList<std::function<void(sim::SimLine &)>> faults = {
        [](sim::SimLine &l) { l.cutNextReply(5 + 18); },
        [](sim::SimLine &l) { l.shortenNextReplyLine(); },
        [](sim::SimLine &l) { l.dropNextReply(); },
        // Still sixteen hexadecimal digits, but the check byte no longer fits.
        [](sim::SimLine &l) { l.flipNextReplyDigit(); },
    };
    for (qsizetype i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE(i);
        TransferBench b;
        b.makeLock("Oak street 5", {TestKey(1, "Ann")});
        b.line().lock().setKeys(Latin1({TestKeyId(1), TestKeyId(2), TestKeyId(3)}));
        const QByteArray before = b.lockBytes();
        // After the device check, on the answer to "@P".
        b.onTurn = [&b, &fault = faults[i], armed = false]() mutable {
            if (!armed && b.commands().size() == 1) {
                armed = true;
                fault(b.line());
            }
        };
        b.prompter.answer(A::No);
        EXPECT_FALSE(CompareWithLockButton(b.session));
        EXPECT_EQ(b.prompter.messageTexts(), (QStringList{LoadText(3848), LoadText(3849) + " \"Oak street 5\""}));
        EXPECT_EQ(b.lockBytes(), before);
    }
}

TEST(CompareWithLock, CheckAfterADirectSend)
{
    // "none": the unit takes the keys as sent; "extra": another key turns up
    // in the unit after the last one was stored; "silent": the read-back gets
    // no answer and the operator does not try again.
    enum class Twist { None, Extra, Silent };
    struct Row {
        Twist twist;
        bool verify;
        QStringList commandsAfterZ;
        Prompter::Icon icon;
        QString endsWith;
    };
    const QString extra = TestKeyId(77);
    const Row rows[] = {
        {Twist::None, false, {}, Prompter::Icon::Information, LoadText(1168)},
        {Twist::None, true, {"@S", "@P"}, Prompter::Icon::Information, LoadText(1168) + "\r\n" + LoadText(3851)},
        {Twist::Extra,
         true,
         {"@S", "@P"},
         Prompter::Icon::Warning,
         LoadText(4015) + "\r\n" + LoadText(3852) + "\r\n" + LoadText(3842) + " 1\r\n  " + extra},
        {Twist::Silent, true, {"@S"}, Prompter::Icon::Warning, LoadText(4015) + "\r\n" + LoadText(3853)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.twist) << " verify " << r.verify);
        TransferBench b;
        const QList<KeyRecord> keys = {TestKey(1, "Ann"), TestKey(2, "Bob")};
        b.makeLock("Oak street 5", keys);
        b.session.OverPoOdoslani = r.verify;
        const QString lastZ = "@Z=" + keys.last().Identifier.toLower();
        bool twisted = false;
        b.onTurn = [&] {
            if (twisted || !b.commands().contains(lastZ))
                return;
            twisted = true;
            if (r.twist == Twist::Extra)
                b.line().lock().setKeys(Latin1({keys[0].Identifier, keys[1].Identifier, extra}));
            if (r.twist == Twist::Silent)
                b.line().dropNextReply();
        };
        b.prompter.answer(A::Yes); // send?
        if (r.twist == Twist::Silent)
            b.prompter.answer(A::No); // try the read-back again?
        // A unit that does not hold exactly the lock's keys leaves the lock
        // stamped "not successful", as a failed send does.
        const bool verified = r.icon == Prompter::Icon::Information;
        EXPECT_EQ(SendKeysButton(b.session, false), verified);
        EXPECT_EQ(b.lockEntry("CasPoslednejAktualizacie").endsWith(LoadText(1169)), !verified);
        const QStringList sent = b.commands();
        EXPECT_EQ(sent.mid(sent.indexOf(lastZ) + 1), r.commandsAfterZ);
        ASSERT_FALSE(b.prompter.prompts.empty());
        EXPECT_EQ(b.prompter.messageTexts().last(), r.endsWith);
        EXPECT_EQ(b.prompter.prompts.back().icon, r.icon);
    }
}

TEST(CompareWithLock, DifferenceNamesKeysAndOwners)
{
    KeyComparison c;
    for (int i = 0; i < 10; ++i)
        c.unitOnly << TestKeyId(100 + i);
    c.lockOnly << TestKey(1, "Novák, \"Jano\"");
    const QString text = VerificationText(c);
    EXPECT_TRUE(text.startsWith(LoadText(3852) + "\r\n" + LoadText(3842) + " 10\r\n"));
    EXPECT_TRUE(text.contains(TestKeyId(107)));
    EXPECT_FALSE(text.contains(TestKeyId(108))); // the window lists the rest
    EXPECT_TRUE(text.contains("  ...\r\n" + LoadText(3843) + " 1\r\n  Novák, \"Jano\" (" + TestKeyId(1) + ")"));
}
