// Sending the current lock's keys to a unit, or through the programmer onto
// the medium, against the simulated devices.
#include "transfer_bench.h"

#include "../keys/key_test_ids.h"
#include "storage/date_formats.h"
#include "texts/load_text.h"
#include "transfers/send_keys.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using A = Prompter::Answer;

// Builds n keys whose identifiers start at 0x1001; key i carries "Owner i", i, "2" and 10+i. For
// example, the third key of Keys(4) yields the "Owner 3\r\n3\r\n2\r\n13\r\n" text that
// BadKeySendsNothing expects.
QList<KeyRecord> Keys(int n)
{
    QList<KeyRecord> keys;
    for (int i = 1; i <= n; ++i)
        keys << TestKey(0x1000 + i, QString("Owner %1").arg(i), QString::number(i), "2", QString::number(10 + i));
    return keys;
}

// Gives the identifiers as Latin-1 bytes, the form in which the simulated lock and medium report
// their stored keys, so lists can be compared directly.
QList<QByteArray> Ids(const QList<KeyRecord> &keys)
{
    QList<QByteArray> ids;
    for (const KeyRecord &k : keys)
        ids << k.Identifier.toLatin1();
    return ids;
}

// One "@Z=" command per key, in list order, with the identifier lower-cased as it goes out on the
// line.
QStringList ZCommands(const QList<KeyRecord> &keys)
{
    QStringList out;
    for (const KeyRecord &k : keys)
        out << "@Z=" + k.Identifier.toLower();
    return out;
}

// "Oak street 5" padded with eight spaces to 20 characters, the width "@O=" always sends and the
// medium header stores.
const QString kCode = "Oak street 5        ";

} // namespace

// Covers all four combinations of direct or medium and with or without the lock name.
TEST(SendKeys, CommandSequences)
{
    struct Row {
        bool viaMedium;
        bool noLockName;
    };
    for (const Row r : {Row{false, false}, Row{false, true}, Row{true, false}, Row{true, true}}) {
        SCOPED_TRACE(testing::Message() << "medium " << r.viaMedium << " no name " << r.noLockName);
        TransferBench b;
        const QList<KeyRecord> keys = Keys(3);
        b.makeLock("Oak street 5", keys);
        // With NoLockNameOnSend set, the "@O=" step and its log line are both left out.
        b.session.NoLockNameOnSend = r.noLockName;
        // The medium is put on the probe beforehand, so "@A" finds it at once and no warning or
        // bell appears.
        if (r.viaMedium) {
            b.line().connect(sim::SimLine::Device::Programmer);
            b.line().applyMedium();
        }
        EXPECT_TRUE(SendKeys(b.session, r.viaMedium));

        // The device answers for itself before anything is written to it.
        QStringList expected{"@S", "@V"};
        if (!r.noLockName)
            expected << "@O=" + kCode;
        expected << ZCommands(keys);
        // Only a medium transfer ends with "@T=1" and "@A", after every key is in the programmer.
        if (r.viaMedium)
            expected << "@T=1"
                     << "@A";
        EXPECT_EQ(b.commands(), expected);
        if (r.viaMedium) {
            // The programmer forgets an earlier name at "@V": without "@O=" the medium carries none.
            const sim::TransferMedium *m = b.line().medium();
            ASSERT_TRUE(m);
            EXPECT_EQ(m->keys(), Ids(keys));
            EXPECT_EQ(m->header().name, r.noLockName ? QByteArray(20, ' ') : kCode.toLatin1());
            // A medium run turns yellow after green; a direct run stays green only.
            EXPECT_EQ(b.host.runs[0].backgrounds, (QList<quint32>{TransferColour::Green, TransferColour::Yellow}));
        } else {
            EXPECT_EQ(b.line().lock().keys(), Ids(keys));
            EXPECT_EQ(b.line().lock().name().trimmed(), r.noLockName ? QByteArray() : kCode.toLatin1().trimmed());
            EXPECT_EQ(b.host.runs[0].backgrounds, QList<quint32>{TransferColour::Green});
        }
        // The log starts with an empty line, then one line per step, with "i/3" counting the keys
        // sent.
        QStringList logs{"", LoadText(2709), LoadText(2701)};
        if (!r.noLockName)
            logs << LoadText(2702) + "\"" + kCode + "\"";
        for (int i = 1; i <= 3; ++i)
            logs << LoadText(2703) + QString("%1/3").arg(i);
        if (r.viaMedium)
            logs << LoadText(2704) << LoadText(2705) << LoadText(2707);
        EXPECT_EQ(b.host.runs[0].logs, logs);
        // The closing message differs by route: 1167 for the medium, 1168 for a unit.
        EXPECT_EQ(b.prompter.messageTexts(), QStringList{LoadText(r.viaMedium ? 1167 : 1168)});
        EXPECT_EQ(b.prompter.prompts[0].icon, Prompter::Icon::Information);
        // The lock file gains only the stamp.
        EXPECT_EQ(b.lockEntry("CasPoslednejAktualizacie"), DateFormats::formatGeneral(b.clock.now()));
        // The stamp is cleared before reloading, so that the key comparison shows the send changed
        // nothing else. Comparing from the second record on skips the record that precedes the
        // sent keys.
        IniWrite(kLockSection, "CasPoslednejAktualizacie", QString(), b.lock.NazovSuboruZamkov);
        b.lock.load();
        EXPECT_EQ(b.lock.keys.mid(1), keys);
    }
}

// Even with no keys, the name is padded to 20 characters, and every command on the port ends in CR
// LF.
TEST(SendKeys, EmptyLockAndShortName)
{
    TransferBench b;
    b.makeLock("Oak");
    EXPECT_TRUE(SendKeys(b.session, false));
    EXPECT_EQ(b.commands(), (QStringList{"@S", "@V", "@O=Oak                 "}));
    EXPECT_EQ(b.port.written(), "@S\r\n@V\r\n@O=Oak                 \r\n");
    EXPECT_TRUE(b.line().lock().keys().isEmpty());
}

TEST(SendKeys, UpperCaseIdentifiersGoOutInLowerCase)
{
    TransferBench b;
    QList<KeyRecord> keys = {TestKey(0xABCDEF, "Ann"), TestKey(0xFEDCBA, "Bob")};
    b.makeLock("Oak street 5", keys);
    // The check is meaningful only if an identifier has a hex letter whose case can change.
    ASSERT_TRUE(keys[0].Identifier.contains(QRegularExpression("[A-F]"))) << "the test needs a letter in it";
    EXPECT_TRUE(SendKeys(b.session, false));
    EXPECT_TRUE(b.port.written().contains(("@Z=" + keys[0].Identifier.toLower()).toLatin1()));
    // Only the wire form is lower-cased; the lock file keeps the identifier as it was typed.
    EXPECT_EQ(b.lock.keys[1].Identifier, keys[0].Identifier);
    EXPECT_TRUE(b.lockBytes().contains(keys[0].Identifier.toLatin1()));
}

TEST(SendKeys, BadKeySendsNothing)
{
    TransferBench b;
    QList<KeyRecord> keys = Keys(4);
    // The third key's CRC byte is wrong.
    QString bad = keys[2].Identifier;
    // Swaps the last byte, characters 14–15, between "00" and "01" so that it surely differs from
    // the valid value.
    bad.replace(14, 2, bad.mid(14, 2) == "00" ? "01" : "00");
    keys[2].Identifier = bad;
    b.makeLock("Oak street 5", keys);

    // The keys are checked before any command, so a single bad key sends nothing at all.
    EXPECT_FALSE(SendKeys(b.session, false));
    EXPECT_TRUE(b.commands().isEmpty());
    const QStringList texts = b.prompter.messageTexts();
    // Three messages follow: the fault text, the bad key's fields with no icon, and the 1170
    // warning. The stamp then gains " - " and 1169.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].contains(LoadText(3525)));
    EXPECT_EQ(texts[1], "Owner 3\r\n3\r\n2\r\n13\r\n");
    EXPECT_EQ(b.prompter.prompts[1].icon, Prompter::Icon::None);
    EXPECT_EQ(texts[2], LoadText(1170));
    EXPECT_EQ(b.prompter.prompts[2].icon, Prompter::Icon::Warning);
    EXPECT_EQ(b.lockEntry("CasPoslednejAktualizacie"),
              DateFormats::formatGeneral(b.clock.now()) + " - " + LoadText(1169));
}

TEST(SendKeys, MissingReplyAndTheRetryQuestion)
{
    // The fifth "@Z=" gets no answer.
    for (A answer : {A::No, A::Yes}) {
        SCOPED_TRACE(answer == A::Yes ? "yes" : "no");
        TransferBench b;
        const QList<KeyRecord> keys = Keys(6);
        b.makeLock("Oak street 5", keys);
        bool armed = false;
        b.onTurn = [&] {
            // Once seven commands are logged ("@S", "@V", "@O=", four keys), the next reply is
            // dropped, so the fifth "@Z=" goes unanswered.
            if (!armed && b.commands().size() == 7) { // "@S", "@V", "@O=", four keys
                b.line().dropNextReply();
                armed = true;
            }
        };
        b.prompter.answer(answer);
        // The start is taken before sending; the run then lasts about 10 s of the fake clock,
        // which is the wait for the missing reply.
        const double start = b.clock.monotonicSeconds();
        EXPECT_EQ(SendKeys(b.session, false), answer == A::Yes);
        const QStringList texts = b.prompter.messageTexts();
        // The question names the step that got no answer.
        EXPECT_EQ(texts.first(), LoadText(2708) + "\r\n" + LoadText(4001).arg(LoadText(2703) + "5/6"));
        EXPECT_EQ(b.prompter.prompts[0].buttons, Prompter::Buttons::YesNoCancel);
        // On No, message 4010 reports four keys confirmed, the fifth uncertain, out of six. The
        // unit still holds five keys, since it stored the fifth before its reply was lost.
        if (answer == A::No) {
            // What the unit was left with: four keys confirmed, the fifth perhaps.
            EXPECT_EQ(texts.last(), LoadText(1170) + "\r\n" + LoadText(4010).arg(4).arg(5).arg(6));
            // The unit keeps what it stored before the silence.
            EXPECT_EQ(b.line().lock().keys(), Ids(keys.mid(0, 5)));
            EXPECT_NEAR(b.elapsedSeconds(start), 10.0, 0.1);
            EXPECT_TRUE(b.lockEntry("CasPoslednejAktualizacie").endsWith(LoadText(1169)));
        } else {
            // Everything again from the device check.
            EXPECT_EQ(b.commands().mid(8, 3), (QStringList{"@S", "@V", "@O=" + kCode}));
            EXPECT_EQ(b.line().lock().keys(), Ids(keys));
            EXPECT_EQ(texts.last(), LoadText(1168));
        }
    }
}

TEST(SendKeys, MediumLateOnTheProbe)
{
    // The medium goes on the probe 3 s after "@A": the dialog warns and rings
    // meanwhile, then shows the write going on.
    TransferBench b;
    // Forty keys and a paced line give the transfer enough turns for the 3 s delay to happen
    // during the write.
    b.makeLock("Oak street 5", Keys(40));
    b.line().connect(sim::SimLine::Device::Programmer);
    b.line().setPaced(true);
    double aSentAt = -1;
    b.onTurn = [&] {
        // Records the moment "@A" is logged, then puts the medium on the probe once 3 s have
        // passed, and only if it is still in hand.
        if (aSentAt < 0 && b.commands().endsWith("@A"))
            aSentAt = b.clock.monotonicSeconds();
        if (aSentAt >= 0 && b.clock.monotonicSeconds() - aSentAt >= 3.0 &&
            b.line().mediumPlace() == sim::SimLine::MediumPlace::InHand)
            b.line().applyMedium();
    };
    EXPECT_TRUE(SendKeys(b.session, true));
    const RecordedRun &run = b.host.runs[0];
    const qsizetype warned = run.logs.indexOf(LoadText(2706));
    ASSERT_GE(warned, 0);
    EXPECT_GT(run.logs.lastIndexOf(LoadText(2707)), warned);
    // It rings while the medium is off the probe, and no longer once it is written.
    EXPECT_EQ(BellsBetween(run, {}, LoadText(2706)), 0);
    EXPECT_GT(BellsBetween(run, LoadText(2706), LoadText(2707)), 0);
    EXPECT_EQ(BellsBetween(run, LoadText(2707), {}), 0);
    EXPECT_EQ(run.backgrounds.last(), TransferColour::Yellow);
    EXPECT_EQ(b.line().medium()->keys().size(), 40);
}

TEST(SendKeys, MediumNeverAppliedAsksAfterTenSeconds)
{
    TransferBench b;
    b.makeLock("Oak street 5", Keys(1));
    b.line().connect(sim::SimLine::Device::Programmer);
    double aSentAt = -1;
    b.onTurn = [&] {
        if (aSentAt < 0 && b.commands().endsWith("@A"))
            aSentAt = b.clock.monotonicSeconds();
    };
    b.prompter.answer(A::No);
    EXPECT_FALSE(SendKeys(b.session, true));
    // With no medium at all, the retry question comes 10 s after "@A". Answering No then ends with
    // 1170, and capture is switched off.
    EXPECT_NEAR(b.clock.monotonicSeconds() - aSentAt, 10.0, 0.05);
    EXPECT_EQ(b.prompter.messageTexts(), (QStringList{LoadText(2708), LoadText(1170)}));
    EXPECT_FALSE(b.link.CaptureOn);
}

TEST(SendKeys, CancelIsAFailureWithoutAQuestion)
{
    // Cancelled while nothing answers the device check: nothing was written
    // to any unit. Cancelled while "@V" waits: the unit may have been emptied.
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "during @V" : "during the check");
        TransferBench b;
        b.makeLock("Oak street 5", Keys(3));
        if (checked) {
            b.onTurn = [&b] {
                // The check on armed faults re-arms the drop only once the previous one is used
                // up, and only while "@S" is the sole command.
                if (b.commands() == QStringList{"@S"} && b.line().armedFaults().isEmpty())
                    b.line().dropNextReply();
            };
        } else {
            b.line().setSilent(true);
        }
        int waited = 0;
        // Counts the cancel polls and cancels at the 50th. In the checked case, polls count only
        // once "@V" has been sent.
        b.host.cancelWhen = [&](const RecordedRun &) {
            return (checked ? b.commands().endsWith("@V") : true) && ++waited == 50;
        };
        EXPECT_FALSE(SendKeys(b.session, false));
        EXPECT_EQ(b.commands(), checked ? (QStringList{"@S", "@V"}) : QStringList{});
        // Only the run that reached "@V" adds 4006 under the failure text. A run cancelled during
        // the check adds nothing, since no unit was written to.
        EXPECT_EQ(b.prompter.messageTexts(),
                  QStringList{LoadText(1170) + (checked ? "\r\n" + LoadText(4006) : QString())});
        EXPECT_TRUE(b.lockEntry("CasPoslednejAktualizacie").endsWith(" - " + LoadText(1169)));
    }
}

TEST(SendKeys, ButtonsAsk)
{
    struct Row {
        bool viaMedium;
        A answer;
        bool sends;
    };
    // Cancel is treated like No. Only Yes sends, and only a send stamps the lock file.
    for (const Row r :
         {Row{false, A::Yes, true}, Row{false, A::No, false}, Row{true, A::Cancel, false}, Row{true, A::Yes, true}}) {
        TransferBench b;
        b.makeLock("Oak street 5", Keys(1));
        if (r.viaMedium) {
            b.line().connect(sim::SimLine::Device::Programmer);
            b.line().applyMedium();
        }
        b.prompter.answer(r.answer);
        SendKeysButton(b.session, r.viaMedium);
        const auto &q = b.prompter.prompts.at(0);
        // The direct question names the lock without padding; the medium question is a fixed text.
        EXPECT_EQ(q.text, r.viaMedium ? LoadText(1166) : LoadText(1164) + " \"Oak street 5\"? " + LoadText(1165));
        EXPECT_EQ(q.icon, Prompter::Icon::Question);
        EXPECT_EQ(q.defaultButton, A::No);
        EXPECT_EQ(b.commands().isEmpty(), !r.sends);
        EXPECT_EQ(b.lockEntry("CasPoslednejAktualizacie").isEmpty(), !r.sends);
    }
}
