// Downloading a unit's keys into the empty current lock: straight from the
// unit ("@P") and from a medium the lock filled ("@F", "@T=3", "@N").
#include "transfer_bench.h"

#include "../keys/key_test_ids.h"
#include "storage/lock_history.h"
#include "texts/load_text.h"
#include "transfers/download_keys.h"
#include "transfers/medium_keys.h"
#include "transfers/prepare_medium.h"
#include "transfers/send_keys.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using A = Prompter::Answer;

// Builds n identifiers from TestKeyId, numbered upward from 0x2001: n = 3 gives the ids for
// 0x2001, 0x2002 and 0x2003, and n = 0 gives an empty list. The tests call it once to arm the unit
// and again for the expectation, so both calls must yield the same list.
QList<QByteArray> UnitKeys(int n)
{
    QList<QByteArray> ids;
    for (int i = 1; i <= n; ++i)
        ids << TestKeyId(0x2000 + i).toLatin1();
    return ids;
}

// The keys the lock file holds now, as "identifier owner".
QStringList StoredKeys(TransferBench &b)
{
    // Reloads the lock from disk first, so the result shows what the download wrote to the file
    // rather than what is held in memory.
    b.lock.load();
    QStringList out;
    // Index 0 is skipped. Stored keys are compared from index 1 on, which matches the "#1", "#2"
    // owners that Expected builds.
    for (qsizetype i = 1; i < b.lock.keys.size(); ++i)
        out << b.lock.keys[i].Identifier + " " + b.lock.keys[i].Owner;
    return out;
}

// Pairs each identifier with the owner the download must give it, numbered from 1 by position: {a,
// b} becomes "a #1" and "b #2". A reordered or skipped key therefore fails the comparison.
QStringList Expected(const QList<QByteArray> &ids)
{
    QStringList out;
    for (int i = 0; i < ids.size(); ++i)
        out << QString::fromLatin1(ids[i]) + " #" + QString::number(i + 1);
    return out;
}

// Answers "@P" with a reply written by the test.
class CannedUnit : public SerialPort {
public:
    // The bytes queued in answer to "@P". Each test row sets them before the link is pointed at
    // this port.
    QByteArray reply;
    bool Opened() const override { return true; }
    // Hands out everything queued and leaves the buffer empty. Each reply is read once, and a
    // later read sees nothing until another command arrives.
    QByteArray CommInput() override { return std::exchange(out_, {}); }
    void CommOutput(const QByteArray &bytes) override
    {
        // Matches the whole command, including its line end; any other command queues nothing. The
        // name reply is "Oak street 5" padded with blanks to 20 characters, the lock the bench
        // makes, so the name check passes and the download goes on to "@P".
        if (bytes == "@S\r\n")
            out_ += "Oak street 5        \r\nOK\r\n";
        if (bytes == "@P\r\n")
            out_ += reply;
    }
    QString portname() const override { return "canned"; }

private:
    QByteArray out_;
};

} // namespace

// For 0, 1 and 3 keys, a clean direct download does the following. It asks for the name before the
// keys, writes each key, its count and one history line per key, and reports through the run's
// label, its log and a single closing message.
TEST(DownloadKeysDirect, UnitKeysBecomeTheLocksKeys)
{
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        TransferBench b;
        b.makeLock("Oak street 5");
        b.line().setPaced(true);
        b.line().lock().setName("Oak street 5");
        b.line().lock().setKeys(UnitKeys(n));
        EXPECT_TRUE(DownloadKeysButton(b.session, false));
        // The name check "@S" must precede the key request "@P", and a clean run sends nothing
        // else.
        EXPECT_EQ(b.commands(), (QStringList{"@S", "@P"}));
        EXPECT_EQ(StoredKeys(b), Expected(UnitKeys(n)));
        // "PocetKlucov" holds the plain count, without the leading zeros the label shows.
        EXPECT_EQ(b.lockEntry("PocetKlucov"), QString::number(n));
        // One history line per key, each saying it came from a download.
        int downloaded = 0;
        for (const LockHistoryEntry &e : ReadLockHistory(b.lock.NazovSuboruZamkov).entries)
            downloaded += e.operation == "download" && e.change == "add";
        EXPECT_EQ(downloaded, n);
        const RecordedRun &run = b.host.runs[0];
        EXPECT_EQ(run.kind, TransferKind::NacitajKluceZoZamku);
        // The label shows the count as "00" followed by n: n = 3 gives "=003", and n = 0 gives
        // "=000".
        EXPECT_EQ(run.labels["lblPocetKlucov"], QStringList{LoadText(2403) + QString("=00%1").arg(n)});
        // Only the first two log lines are fixed; the later ones depend on the keys.
        EXPECT_EQ(run.logs.mid(0, 2), (QStringList{LoadText(2504), LoadText(2401)}));
        EXPECT_EQ(b.prompter.messageTexts(), QStringList{LoadText(1152) + " \"Oak street 5\""});
        EXPECT_EQ(b.prompter.prompts[0].icon, Prompter::Icon::Information);
        // Capture must be off again once the run has ended.
        EXPECT_FALSE(b.link.CaptureOn);
    }
}

// A lock that already holds a key is refused before any command is sent. A Critical message comes
// first, then the Warning closing message, and the file's bytes stay exactly as made.
TEST(DownloadKeysDirect, OnlyIntoAnEmptyLock)
{
    TransferBench b;
    b.makeLock("Oak street 5", {TestKey(7, "Ann")});
    const QByteArray before = b.lockBytes();
    EXPECT_FALSE(DownloadKeysButton(b.session, false));
    EXPECT_EQ(b.prompter.messageTexts(), (QStringList{LoadText(1154), LoadText(1153) + " \"Oak street 5\""}));
    EXPECT_EQ(b.prompter.prompts[0].icon, Prompter::Icon::Critical);
    EXPECT_EQ(b.prompter.prompts[1].icon, Prompter::Icon::Warning);
    EXPECT_TRUE(b.commands().isEmpty());
    EXPECT_EQ(b.lockBytes(), before);
}

// Faults that leave the key reply incomplete. Each row queues the operator's answers and fixes the
// result, what stays stored, the count written and the questions asked.
TEST(DownloadKeysDirect, IncompleteReplies)
{
    // Three keys announced. "cut" ends the reply after the count line and one
    // key; "short" takes a character off the second key line.
    struct Row {
        const char *why;
        std::function<void(sim::SimLine &)> arm;
        // Answers are consumed in order by the questions the download asks, so a row with two
        // answers expects two questions.
        QList<A> answers;
        bool result;
        QStringList stored; // indexes into the unit's keys, or nothing
        QString count;
        QStringList prompts;
    };
    const QList<QByteArray> ids = UnitKeys(3);
    // The first key as StoredKeys reports it: the identifier, then owner "#1".
    const QString k1 = QString::fromLatin1(ids[0]) + " #1";
    // The cut length 5 + 18 is the three-digit count with its line end (5 bytes) plus one
    // 16-character key with its line end (18 bytes), so exactly one whole key arrives. In the
    // short-line rows the result is false even when the partial list is kept. A No to the second
    // question discards the first key too, leaving the count at 0.
    const Row rows[] = {
        {"cut, keep", [](sim::SimLine &l) { l.cutNextReply(5 + 18); }, {A::Yes}, true, {k1}, "1", {LoadText(2405)}},
        {"cut, drop", [](sim::SimLine &l) { l.cutNextReply(5 + 18); }, {A::No}, false, {}, "0", {LoadText(2405)}},
        {"short line, keep both times",
         [](sim::SimLine &l) { l.shortenNextReplyLine(); },
         {A::Yes, A::Yes},
         false,
         {k1},
         "1",
         {LoadText(2405), LoadText(2406)}},
        {"short line, keep, then not the count",
         [](sim::SimLine &l) { l.shortenNextReplyLine(); },
         {A::Yes, A::No},
         false,
         {},
         "0",
         {LoadText(2405), LoadText(2406)}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        TransferBench b;
        b.makeLock("Oak street 5");
        b.line().lock().setName("Oak street 5");
        b.line().lock().setKeys(ids);
        // Clears the log so that commands() counts only what the download sends.
        b.line().clearCommandLog();
        // The fault hits the key list, not the name.
        b.onTurn = [&b, &r, armed = false]() mutable {
            // onTurn runs on every turn of the line. The fault is armed when exactly one command
            // is logged, and the mutable captured flag stops it from being armed again.
            if (!armed && b.commands().size() == 1) {
                r.arm(b.line());
                armed = true;
            }
        };
        for (A a : r.answers)
            b.prompter.answer(a);
        // Taken before the run, so the elapsed time covers the whole download, including the wait
        // that notices the reply has stopped.
        const double start = b.clock.monotonicSeconds();
        EXPECT_EQ(DownloadKeysButton(b.session, false), r.result);
        EXPECT_EQ(b.prompter.messageTexts().mid(0, r.prompts.size()), r.prompts);
        // The closing message follows the result: 1152 on success, 1153 on failure.
        EXPECT_EQ(b.prompter.messageTexts().last(), LoadText(r.result ? 1152 : 1153) + " \"Oak street 5\"");
        // Entries written before "PocetKlucov" stay in the file; the count bounds what is read.
        EXPECT_EQ(StoredKeys(b), r.stored);
        // The count written is the number of keys kept, not the three that were announced.
        EXPECT_EQ(b.lockEntry("PocetKlucov"), r.count);
        // The name comes at once; then two seconds without growth.
        EXPECT_NEAR(b.elapsedSeconds(start), 2.0, 0.15);
    }
}

// Replies that CannedUnit returns verbatim after "@P". Bad counts, bad keys and extra lines must
// never put anything into the file except the one valid key.
TEST(DownloadKeysDirect, MalformedRepliesStoreNoGarbage)
{
    const QByteArray k1 = UnitKeys(1)[0];
    struct Row {
        const char *why;
        QByteArray reply;
        QList<A> answers;
        QString count; // "PocetKlucov" afterwards ("0" as made)
        QStringList prompts;
    };
    // The count is three digits on a line of its own, so "0x2", " 12", "0012" and a bare line end
    // are each refused with No and leave "0". In the key rows the first key is valid, and Yes
    // keeps it. The check-byte row replaces the 16th character with "1", or with "0" if it already
    // ends in "1". The last row breaks the first key after 8 characters and runs the rest into the
    // second, so no key is kept.
    const Row rows[] = {
        {"count not a number", "0x2\r\n" + k1 + "\r\n", {A::No}, "0", {LoadText(2402)}},
        {"count with a blank", " 12\r\n", {A::No}, "0", {LoadText(2402)}},
        {"count line too long", "0012\r\n", {A::No}, "0", {LoadText(2402)}},
        {"nothing but a line end", "\r\n", {A::No}, "0", {LoadText(2402)}},
        {"non-hexadecimal key", "002\r\n" + k1 + "\r\nXYZ456789ABCDEF0\r\n", {A::Yes}, "1", {LoadText(2406)}},
        // Lines beyond the announced count are not walked, and the operator hears of them.
        {"more lines than announced",
         "001\r\n" + k1 + "\r\n" + k1 + "\r\n",
         {A::Yes},
         "1",
         {LoadText(4007).arg(2).arg(1)}},
        {"a key whose check byte does not match",
         "002\r\n" + k1 + "\r\n" + k1.left(15) + (k1.endsWith('0') ? "1" : "0") + "\r\n",
         {A::Yes},
         "1",
         {LoadText(2406)}},
        {"line end inside a key",
         "002\r\n" + k1.left(8) + "\r\n" + k1.mid(8) + k1 + "\r\n",
         {A::Yes},
         "0",
         {LoadText(2406)}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        TransferBench b;
        b.makeLock("Oak street 5");
        // Declared inside the loop so each row starts with an empty buffer. The link reads from it
        // instead of from the bench's simulated line.
        CannedUnit unit;
        unit.reply = r.reply;
        b.link.setPort(&unit);
        for (A a : r.answers)
            b.prompter.answer(a);
        // The result is not checked here. The rows are judged by the questions, the count and the
        // stored keys.
        DownloadKeysButton(b.session, false);
        QStringList texts = b.prompter.messageTexts();
        // Drops the closing message, which depends on the result, so that only the questions are
        // compared.
        texts.removeLast();
        EXPECT_EQ(texts, r.prompts);
        EXPECT_EQ(b.lockEntry("PocetKlucov"), r.count);
        // Whatever was kept must be the one valid key under owner #1; an empty list also passes.
        for (const QString &stored : StoredKeys(b))
            EXPECT_EQ(stored, QString::fromLatin1(k1) + " #1");
    }
}

// The unit's name is compared with the lock's. When they differ the operator is asked, and only
// Yes goes on to read the keys.
TEST(DownloadKeysDirect, AnotherLocksUnitIsAskedAbout)
{
    // Both names appear quoted and padded with blanks to 20 characters: the lock file's name after
    // text 1158, and the unit's name after text 1159.
    const QString question = LoadText(1157) + "\r\n" + LoadText(1158) + " \"Oak street 5        \"\r\n" +
                             LoadText(1159) + " \"Pine 7              \"\r\n" + LoadText(100);
    struct Row {
        const char *why;
        QByteArray unitName;
        QList<A> answers;
        bool result;
        QStringList prompts; // before the closing message
    };
    const Row rows[] = {
        {"same name: no question", "Oak street 5", {}, true, {}},
        {"another lock's unit, kept", "Pine 7", {A::Yes}, true, {question}},
        {"another lock's unit, refused", "Pine 7", {A::No}, false, {question}},
        {"another lock's unit, cancelled", "Pine 7", {A::Cancel}, false, {question}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        TransferBench b;
        b.makeLock("Oak street 5");
        b.line().lock().setName(r.unitName);
        b.line().lock().setKeys(UnitKeys(2));
        const QByteArray before = b.lockBytes();
        for (A a : r.answers)
            b.prompter.answer(a);
        EXPECT_EQ(DownloadKeysButton(b.session, false), r.result);
        QStringList texts = b.prompter.messageTexts();
        texts.removeLast();
        EXPECT_EQ(texts, r.prompts);
        if (r.result) {
            EXPECT_EQ(StoredKeys(b), Expected(UnitKeys(2)));
        } else {
            // Refused before a key was asked for: the lock stays as it was.
            EXPECT_EQ(b.commands(), QStringList{"@S"});
            EXPECT_EQ(b.lockBytes(), before);
        }
    }

    // A unit that gives no name line: the retry question, and a second try.
    TransferBench c;
    c.makeLock("Oak street 5");
    c.line().lock().setName("Oak street 5");
    c.line().lock().setKeys(UnitKeys(1));
    // Drops the reply to the first "@S". The queued Yes answers the retry question, which sends
    // "@S" again before "@P".
    c.line().dropNextReply();
    c.prompter.answer(A::Yes);
    EXPECT_TRUE(DownloadKeysButton(c.session, false));
    EXPECT_EQ(c.commands(), (QStringList{"@S", "@S", "@P"}));
    // The retry question joins text 2402 and text 4011 with a line break.
    EXPECT_EQ(c.prompter.messageTexts().first(), LoadText(2402) + "\r\n" + LoadText(4011));
}

TEST(DownloadKeysDirect, RetryAndCancel)
{
    // No reply: the question, "Yes", and "@P" goes out again.
    TransferBench b;
    b.makeLock("Oak street 5");
    b.line().lock().setName("Oak street 5");
    b.line().lock().setKeys(UnitKeys(2));
    b.line().clearCommandLog();
    // Drops the reply to "@P". It is armed once the first command has been logged after the clear.
    b.onTurn = [&b, armed = false]() mutable {
        if (!armed && b.commands().size() == 1) {
            b.line().dropNextReply();
            armed = true;
        }
    };
    b.prompter.answer(A::Yes);
    EXPECT_TRUE(DownloadKeysButton(b.session, false));
    // Yes restarts the whole exchange from the name check, not only the key request, so "@S" and
    // "@P" each appear twice.
    EXPECT_EQ(b.commands(), (QStringList{"@S", "@P", "@S", "@P"}));
    EXPECT_EQ(b.prompter.messageTexts().first(), LoadText(2402));

    // Cancel while the keys come: nothing is written.
    TransferBench c;
    c.makeLock("Oak street 5");
    c.line().setPaced(true);
    c.line().lock().setName("Oak street 5");
    c.line().lock().setKeys(UnitKeys(50));
    const QByteArray before = c.lockBytes();
    // The host cancels once the recorded run has more than ten log lines, while the fifty keys are
    // still arriving.
    c.host.cancelWhen = [&c](const RecordedRun &run) { return run.logs.size() > 10; };
    EXPECT_FALSE(DownloadKeysButton(c.session, false));
    // Cancelling asks nothing: only the failure closing message appears, the file is unchanged and
    // the run records a false result.
    EXPECT_EQ(c.prompter.messageTexts(), QStringList{LoadText(1153) + " \"Oak street 5\""});
    EXPECT_EQ(c.lockBytes(), before);
    EXPECT_FALSE(c.host.runs[0].result);
}

namespace {

// A programmer with a medium that the lock "Oak street 5" filled with keys.
void MediumFromTheLock(TransferBench &b, const QList<QByteArray> &ids, const QByteArray &lockName = "Oak street 5")
{
    // The simulated unit gets lockName and the keys. The Refusals rows show that the name compared
    // on download is this one, not the "Oak street 5" written into the prepared header.
    b.line().lock().setName(lockName);
    b.line().lock().setKeys(ids);
    b.line().connect(sim::SimLine::Device::Programmer);
    sim::TransferMedium prepared;
    sim::MediumHeader h;
    h.name = "Oak street 5";
    // Type '3' is what PrepareMediumButton(session, 3) writes, and it matches the "@T=3" the
    // download sends.
    h.type = '3';
    prepared.setHeader(h);
    // The medium starts in hand and is carried to the unit, which fills it. It is then applied to
    // the programmer, where the download reads it.
    b.line().setMedium(prepared, sim::SimLine::MediumPlace::InHand);
    b.line().carryMedium();
    b.line().applyMedium();
    // Clears the log so that commands() in the tests shows only the download.
    b.line().clearCommandLog();
}

} // namespace

// Keys come two to a line. The counts 0, 3 (odd), 4 (even) and 25 cover an empty list, a
// half-filled last line and a long transfer.
TEST(DownloadKeysFromMedium, KeysTwoToALine)
{
    for (int n : {0, 3, 4, 25}) {
        SCOPED_TRACE(n);
        TransferBench b;
        b.makeLock("Oak street 5");
        MediumFromTheLock(b, UnitKeys(n));
        b.line().setPaced(true);
        EXPECT_TRUE(DownloadKeysButton(b.session, true));
        EXPECT_EQ(b.commands(), (QStringList{"@F", "@S", "@T=3", "@N"}));
        EXPECT_EQ(StoredKeys(b), Expected(UnitKeys(n)));
        EXPECT_EQ(b.lockEntry("PocetKlucov"), QString::number(n));
        // Two runs are recorded, and the second is the key read whose log and label are checked.
        ASSERT_EQ(b.host.runs.size(), 2u);
        EXPECT_EQ(b.host.runs[1].kind, TransferKind::NacitanieKlucovZPM);
        const QStringList logs = b.host.runs[1].logs;
        EXPECT_EQ(logs.mid(1, 2), (QStringList{LoadText(2601), LoadText(2602)}));
        if (n > 0) {
            // "100%" is expected only when there were keys to count.
            EXPECT_EQ(logs.last(), "100%");
        }
        EXPECT_EQ(b.host.runs[1].labels["lblLogPM"].last(), LoadText(2604));
        EXPECT_EQ(b.prompter.messageTexts(), QStringList{LoadText(1152) + " \"Oak street 5\""});
    }
}

// ProgressPercent takes the bytes received and the key count. After a leading 72 bytes, each
// 34-byte line holds two 16-character keys plus a line end. So with 4 keys one line (34 bytes) is
// 50%, and half a line (17 bytes) is 25%. Two lines plus the 4 bytes of "OK\r\n" give 100%, and
// with one key a single line is already 100%.
TEST(DownloadKeysFromMedium, Progress)
{
    EXPECT_EQ(MediumKeysTransfer::ProgressPercent(72 + 34, 4), 50);
    EXPECT_EQ(MediumKeysTransfer::ProgressPercent(72 + 17, 4), 25);
    EXPECT_EQ(MediumKeysTransfer::ProgressPercent(72 + 68 + 4, 4), 100); // with its "OK"
    EXPECT_EQ(MediumKeysTransfer::ProgressPercent(72 + 34, 1), 100);
    // A frame is a "#" line followed by two 32-character lines. FrameOk accepts it followed by
    // "OK", and rejects a doubled lead character or a line one character short.
    const QString header = "#\r\n" + QString(32, 'A') + "\r\n" + QString(32, 'B') + "\r\n";
    EXPECT_TRUE(MediumKeysTransfer::FrameOk(header + "OK\r\n"));
    EXPECT_FALSE(MediumKeysTransfer::FrameOk("##" + header));
    EXPECT_FALSE(MediumKeysTransfer::FrameOk(QString(header).remove(10, 1) + "X"));
}

// Media the download must refuse or question. Every refusal sends only "@F" and leaves the file as
// it was.
TEST(DownloadKeysFromMedium, Refusals)
{
    struct Row {
        const char *why;
        std::function<void(TransferBench &)> setUp;
        QList<A> answers;
        bool result;
        QStringList texts; // before the closing message
        Prompter::Icon icon;
    };
    // Names as the device gives them, padded to 20 characters and quoted in the question.
    const QString code = "Oak street 5        ";
    const QString other = "Elm 7               ";
    const QString differs = LoadText(1157) + "\r\n" + LoadText(1158) + " \"" + code + "\"\r\n" + LoadText(1159) +
                            " \"" + other + "\"\r\n" + LoadText(100);
    // Three rows each patch a single header byte of an otherwise good medium. The undecodable
    // header raises a question with no icon, which is answered No. For a medium from another lock,
    // Yes lets the download carry on and succeed.
    const Row rows[] = {
        {"prepared for the register",
         [](TransferBench &b) {
             MediumFromTheLock(b, UnitKeys(2));
             b.line().patchMedium(20, '2');
         },
         {},
         false,
         {LoadText(1155)},
         Prompter::Icon::Critical},
        {"not filled by the lock",
         [](TransferBench &b) {
             MediumFromTheLock(b, UnitKeys(2));
             b.line().patchMedium(25, '\x02');
         },
         {},
         false,
         {LoadText(1156)},
         Prompter::Icon::Critical},
        {"another lock, No",
         [](TransferBench &b) { MediumFromTheLock(b, UnitKeys(2), "Elm 7"); },
         {A::No},
         false,
         {differs},
         Prompter::Icon::Critical},
        {"another lock, Yes",
         [](TransferBench &b) { MediumFromTheLock(b, UnitKeys(2), "Elm 7"); },
         {A::Yes},
         true,
         {differs},
         Prompter::Icon::Critical},
        {"header cannot be decoded",
         [](TransferBench &b) {
             MediumFromTheLock(b, UnitKeys(2));
             b.line().patchMedium(21, char(0x80));
         },
         {A::No},
         false,
         {LoadText(2302)},
         Prompter::Icon::None},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        TransferBench b;
        b.makeLock("Oak street 5");
        r.setUp(b);
        for (A a : r.answers)
            b.prompter.answer(a);
        const QByteArray before = b.lockBytes();
        EXPECT_EQ(DownloadKeysButton(b.session, true), r.result);
        QStringList texts = b.prompter.messageTexts();
        EXPECT_EQ(texts.takeLast(), LoadText(r.result ? 1152 : 1153) + " \"Oak street 5\"");
        EXPECT_EQ(texts, r.texts);
        EXPECT_EQ(b.prompter.prompts[0].icon, r.icon);
        // The question about another lock's medium has No as its default button.
        if (r.icon == Prompter::Icon::Critical && r.texts[0] == differs) {
            EXPECT_EQ(b.prompter.prompts[0].defaultButton, A::No);
        }
        if (!r.result) {
            EXPECT_EQ(b.commands(), QStringList{"@F"});
            EXPECT_EQ(b.lockBytes(), before);
        }
    }
}

TEST(DownloadKeysFromMedium, BadKeyLineAndOneRewrite)
{
    // Nine keys; a middle line of the reply is one character short. Keys
    // stored before it stay in the file under the old count, and the file is
    // rewritten once, after the dialog.
    for (A answer : {A::No, A::Yes}) {
        SCOPED_TRACE(answer == A::Yes ? "yes" : "no");
        TransferBench b;
        b.makeLock("Oak street 5");
        const QList<QByteArray> ids = UnitKeys(9);
        MediumFromTheLock(b, ids);
        bool armed = false;
        const QByteArray before = b.lockBytes();
        bool changedDuringTheRun = false;
        // Runs on each turn. It arms the short line once "@T=3" is the last command, and records
        // whether the file's bytes changed at any point during the run.
        b.onTurn = [&] {
            if (!armed && b.commands().endsWith("@T=3")) {
                b.line().shortenNextReplyLine();
                armed = true;
            }
            changedDuringTheRun = changedDuringTheRun || b.lockBytes() != before;
        };
        b.prompter.answer(answer);
        EXPECT_EQ(DownloadKeysButton(b.session, true), answer == A::Yes);
        // The file is not touched while the medium is read; the single rewrite comes after the
        // answer.
        EXPECT_FALSE(changedDuringTheRun);
        EXPECT_EQ(b.prompter.messageTexts().first(), LoadText(2605));
        if (answer == A::No) {
            // Lines: lead, two header lines, keys 1-2, keys 3-4 (the short one), ..., key 9, OK.
            EXPECT_EQ(b.lockEntry("PocetKlucov"), "0");
            b.lock.load();
            // With a count of 0, load() reads no keys, even though entries 1 and 2, written before
            // the bad line, remain in the file.
            EXPECT_TRUE(b.lock.keys.size() == 1);
            EXPECT_EQ(IniRead(kLockSection, "1", b.lock.NazovSuboruZamkov), QString::fromLatin1(ids[0]) + " #1");
            EXPECT_EQ(IniRead(kLockSection, "2", b.lock.NazovSuboruZamkov), QString::fromLatin1(ids[1]) + " #2");
            EXPECT_TRUE(IniRead(kLockSection, "3", b.lock.NazovSuboruZamkov).isEmpty());
        } else {
            // Yes keeps all nine keys in order.
            EXPECT_EQ(StoredKeys(b), Expected(ids));
        }
    }
}

// A 2.5 s programmer stall moves the label to 2603 and sets the bell ringing. Once reading
// resumes, the label shows 2604 and the bell stops. The download still completes with all six
// keys.
TEST(DownloadKeysFromMedium, LiftedOffWhileRead)
{
    TransferBench b;
    b.makeLock("Oak street 5");
    MediumFromTheLock(b, UnitKeys(6));
    b.line().programmer().stallNext(2500);
    EXPECT_TRUE(DownloadKeysButton(b.session, true));
    const RecordedRun &run = b.host.runs[1];
    EXPECT_EQ(run.labels["lblLogPM"], (QStringList{"", LoadText(2603), LoadText(2604)}));
    // It rings while the medium is lifted off, and no longer once it is back.
    EXPECT_EQ(BellsBetween(run, {}, LoadText(2603)), 0);
    EXPECT_GT(BellsBetween(run, LoadText(2603), LoadText(2604)), 0);
    EXPECT_EQ(BellsBetween(run, LoadText(2604), {}), 0);
    EXPECT_EQ(StoredKeys(b), Expected(UnitKeys(6)));
}

// For both types, the prepare run sends the name check, then "@O=" with the lock's name padded to
// 20 characters, then the type and "@A". It leaves a medium whose header holds that type and name,
// with valid still false.
TEST(PrepareMedium, BothKindsThenTheLockFillsIt)
{
    for (int t : {3, 2}) {
        SCOPED_TRACE(t);
        TransferBench b;
        b.makeLock("Oak");
        b.line().connect(sim::SimLine::Device::Programmer);
        b.line().applyMedium();
        b.prompter.answer(A::Yes);
        PrepareMediumButton(b.session, t);
        EXPECT_EQ(b.commands(), (QStringList{"@S", "@O=Oak                 ", QString("@T=%1").arg(t), "@A"}));
        const RecordedRun &run = b.host.runs[0];
        EXPECT_EQ(run.kind, TransferKind::PriprPM_NaPrenosLoggeraAleboNacKlucov);
        EXPECT_TRUE(run.logs.contains(LoadText(2801) + "\"Oak                 \""));
        EXPECT_TRUE(run.logs.contains(LoadText(t == 3 ? 2803 : 2802)));
        EXPECT_EQ(run.logs.last(), LoadText(2804));
        const QStringList texts = b.prompter.messageTexts();
        // The first question depends on the type and defaults to No. The closing message names the
        // lock without padding.
        EXPECT_EQ(texts[0], LoadText(t == 3 ? 1174 : 1177));
        EXPECT_EQ(b.prompter.prompts[0].defaultButton, A::No);
        EXPECT_EQ(texts[1], LoadText(t == 3 ? 1175 : 1178) + " \"Oak\"");
        const sim::MediumHeader h = b.line().medium()->header();
        EXPECT_EQ(h.type, char('0' + t));
        EXPECT_EQ(h.name, "Oak                 ");
        EXPECT_FALSE(h.valid);
    }
}

TEST(PrepareMedium, NoAnswerAndRefusal)
{
    // No medium on the probe: ten seconds after "@A", the question; "No" ends it.
    TransferBench b;
    b.makeLock("Oak");
    b.line().connect(sim::SimLine::Device::Programmer);
    // The first answer confirms the preparation. The second refuses the no-medium question (2805),
    // and the run ends with the Warning closing message 1179.
    b.prompter.answer(A::Yes);
    b.prompter.answer(A::No);
    PrepareMediumButton(b.session, 2);
    EXPECT_EQ(b.prompter.messageTexts().mid(1), (QStringList{LoadText(2805), LoadText(1179) + " \"Oak\""}));
    EXPECT_EQ(b.prompter.prompts.back().icon, Prompter::Icon::Warning);

    // "No" to the question sends nothing.
    TransferBench c;
    c.makeLock("Oak");
    c.prompter.answer(A::No);
    PrepareMediumButton(c.session, 3);
    EXPECT_TRUE(c.commands().isEmpty());
    // Exactly one message: no closing message follows a refusal of the first question.
    EXPECT_EQ(c.prompter.messageTexts().size(), 1);
}

// Keys can only come down into an empty lock: a lock with keys is refused
// before the medium is prepared, not after the trip to the door. The register
// preparation does not care about keys.
TEST(PrepareMedium, ForKeysOnlyWithAnEmptyLock)
{
    // No answer is queued. The key preparation stops with Critical 1154 before asking anything or
    // sending a command.
    TransferBench b;
    b.makeLock("Oak", {TestKey(7, "Ann")});
    b.line().connect(sim::SimLine::Device::Programmer);
    b.line().applyMedium();
    PrepareMediumButton(b.session, 3);
    EXPECT_EQ(b.prompter.messageTexts(), QStringList{LoadText(1154)});
    EXPECT_EQ(b.prompter.prompts[0].icon, Prompter::Icon::Critical);
    EXPECT_TRUE(b.commands().isEmpty());

    // Type 2 with the same keyed lock asks its question, gets Yes, and reaches the closing message
    // 1178.
    TransferBench c;
    c.makeLock("Oak", {TestKey(7, "Ann")});
    c.line().connect(sim::SimLine::Device::Programmer);
    c.line().applyMedium();
    c.prompter.answer(A::Yes);
    PrepareMediumButton(c.session, 2);
    EXPECT_EQ(c.prompter.messageTexts().last(), LoadText(1178) + " \"Oak\"");
}

// A lock file that is a link out of the database is read but never written:
// neither the downloaded keys nor the stamp of a send reach the file outside.
TEST(DownloadKeysDirect, NothingWrittenThroughALinkOutOfTheDatabase)
{
    // Moves the real lock file out of the way, makes db/"Oak street 5.ZM" a symbolic link to it,
    // and sets databaseDir to db. The session's lock therefore lies outside the database.
    TransferBench b;
    b.makeLock("Oak street 5");
    const QString outside = b.dir.file("outside.ZM");
    ASSERT_TRUE(QFile::rename(b.lock.NazovSuboruZamkov, outside));
    ASSERT_TRUE(QDir(b.dir.path()).mkdir("db"));
    const QString linked = b.dir.file("db/Oak street 5.ZM");
    ASSERT_TRUE(QFile::link(outside, linked));
    b.lock.NazovSuboruZamkov = linked;
    b.lock.load();
    b.session.databaseDir = b.dir.file("db");
    const QByteArray before = b.lockBytes();

    b.line().lock().setKeys(UnitKeys(2));
    // The download returns false, and the bytes read through the link are unchanged.
    EXPECT_FALSE(DownloadKeysButton(b.session, false));
    EXPECT_EQ(b.lockBytes(), before);

    b.prompter.answer(A::Yes);
    // The send is answered Yes and its result is not checked. The test checks only that the target
    // keeps its bytes and that the link was not replaced by a regular file.
    SendKeysButton(b.session, false);
    EXPECT_EQ(b.lockBytes(), before);
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
}
