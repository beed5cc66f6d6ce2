// The write lease beside a lock file, the stable read of a lock file another
// program may be rewriting, and the names of copies a save leaves.
#include "storage/atomic_file.h"
#include "storage/save_copy_names.h"
#include "storage/stable_read.h"
#include "storage/write_lease.h"
#include "texts/load_text.h"

#include "support/ended_process.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A clock and a sleep that only move when the lease waits, and an action
// run at each sleep (another holder letting go, say).
struct FakeTime {
    // Starting at 1000 lets a test measure the time a lease waited as ms minus 1000.
    qint64 ms = 1000;
    int sleeps = 0;
    std::function<void()> onSleep;

    // The lambdas capture this, so the FakeTime must outlive every lease built with the returned
    // timing; the defaults give a 5 s wait and a 30 s stale limit.
    LeaseTiming timing(int waitMs = 5000, int staleMs = 30000)
    {
        LeaseTiming t;
        t.waitMs = waitMs;
        t.staleMs = staleMs;
        t.monotonicMs = [this] { return ms; };
        t.sleepMs = [this](int pause) {
            // A sleep only advances the fake clock, so a wait loop ends by elapsed time without
            // real delay. onSleep runs after the clock moves, letting a test change the lease file
            // between two checks.
            ms += pause;
            ++sleeps;
            if (onSleep)
                onSleep();
        };
        return t;
    }
};

// The fixed UTC time makes two holders built from the same arguments compare equal, so a lease
// file written from one must parse back to it.
LeaseHolder Holder(const QString &host, qint64 pid, const QString &user = QStringLiteral("jana"))
{
    LeaseHolder h;
    h.readable = true;
    h.host = host;
    h.user = user;
    h.pid = pid;
    h.since = QDateTime(QDate(2026, 12, 14), QTime(8, 30, 5), Qt::UTC);
    return h;
}

class WriteLeaseTest : public ::testing::Test {
protected:
    void SetUp() override { file = dir.file("Office.ZM"); }
    void writeLease(const QByteArray &bytes) const { dir.write("Office.ZM.lock", bytes); }
    // Tests mix writeLease's fixed name with LeasePathOf, so both must name the same file beside
    // Office.ZM.
    bool leaseExists() const { return QFile::exists(LeasePathOf(file)); }

    TempDir dir;
    QString file;
    FakeTime time;
};

} // namespace

TEST(LeaseFile, ReadsWhatItWritesAndNothingElse)
{
    const LeaseHolder h = Holder(QStringLiteral("PC-Recepcia"), 4242, QString::fromUtf8("Ján"));
    // Round trip for a holder with a non-ASCII user and for this process's own holder.
    EXPECT_EQ(ParseLeaseFile(LeaseFileContents(h)), h);
    const LeaseHolder me = ThisProcessAsHolder();
    EXPECT_EQ(ParseLeaseFile(LeaseFileContents(me)), me);

    const QByteArray whole = LeaseFileContents(h);
    // Each input must parse as unreadable: empty, cut at any point, a missing or unparsable time,
    // a non-numeric or negative pid, an empty or repeated host, or bytes that are not valid UTF-8.
    for (const QByteArray &bad : {
             QByteArray(),                           // created, not yet written
             whole.left(whole.size() - 1),           // cut before the last line end
             whole.left(20),                         // cut in the middle
             QByteArray("host=A\nuser=b\npid=12\n"), // no time
             QByteArray("host=A\nuser=b\npid=x\ntime=2026-12-14T08:00:00Z\n"),
             QByteArray("host=A\nuser=b\npid=-3\ntime=2026-12-14T08:00:00Z\n"),
             QByteArray("host=\nuser=b\npid=3\ntime=2026-12-14T08:00:00Z\n"),
             QByteArray("host=A\nhost=B\nuser=b\npid=3\ntime=2026-12-14T08:00:00Z\n"),
             QByteArray("host=A\nuser=b\npid=3\ntime=yesterday\n"),
             QByteArray("host=A\xff\nuser=b\npid=3\ntime=2026-12-14T08:00:00Z\n"),
             QByteArray("garbage"),
         })
        EXPECT_FALSE(ParseLeaseFile(bad).readable) << bad.constData();
}

TEST_F(WriteLeaseTest, IsHeldWhileHeldAndGoneAfterwards)
{
    {
        WriteLease lease(file, time.timing());
        ASSERT_TRUE(lease.acquire());
        EXPECT_TRUE(leaseExists());
        EXPECT_EQ(ParseLeaseFile(dir.read("Office.ZM.lock")).pid, QCoreApplication::applicationPid());
        // The same thread writing again inside goes ahead.
        WriteLease inner(file, time.timing());
        EXPECT_TRUE(inner.acquire());
        inner.release();
        EXPECT_TRUE(leaseExists());
    }
    EXPECT_FALSE(leaseExists());
    // Zero sleeps means neither acquire waited.
    EXPECT_EQ(time.sleeps, 0);
}

TEST_F(WriteLeaseTest, AHolderOnAnotherPCKeepsItAndIsNamed)
{
    writeLease(LeaseFileContents(Holder(QStringLiteral("PC-Recepcia"), 4242)));
    WriteLease lease(file, time.timing());
    // With a holder on another host, acquire waits out the full 5 s, sleeping more than three
    // times, then gives up.
    EXPECT_FALSE(lease.acquire());
    EXPECT_GE(time.ms, 1000 + 5000);
    EXPECT_GT(time.sleeps, 3);
    EXPECT_EQ(lease.holder().host, QStringLiteral("PC-Recepcia"));
    const QString text = lease.heldText();
    EXPECT_TRUE(text.contains(QStringLiteral("PC-Recepcia"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("jana"))) << qPrintable(text);
    // The message must begin with the text before the first % placeholder of the loaded template,
    // showing the host and user are filled into it.
    EXPECT_TRUE(text.startsWith(LoadText(4340).section(u'%', 0, 0))) << qPrintable(text);
    // A failed acquire leaves the other holder's lease file unchanged, byte for byte.
    EXPECT_EQ(dir.read("Office.ZM.lock"), LeaseFileContents(Holder(QStringLiteral("PC-Recepcia"), 4242)));
}

TEST_F(WriteLeaseTest, IsWaitedForUntilItsHolderLetsGo)
{
    // The parent process on this host is alive, so its lease is waited for rather than taken over;
    // onSleep frees it at the third sleep.
    writeLease(LeaseFileContents(Holder(ThisHostName(), ::getppid())));
    time.onSleep = [this] {
        if (time.sleeps == 3)
            QFile::remove(LeasePathOf(file));
    };
    WriteLease lease(file, time.timing());
    ASSERT_TRUE(lease.acquire());
    // Acquire succeeds right after the sleep that freed the file, with no further sleep and no
    // takeover.
    EXPECT_EQ(time.sleeps, 3);
    EXPECT_FALSE(lease.tookOver());
    EXPECT_EQ(ParseLeaseFile(dir.read("Office.ZM.lock")).pid, QCoreApplication::applicationPid());
}

TEST_F(WriteLeaseTest, OneLeftByACrashOnThisPCIsTakenOverAtOnce)
{
    // An ended pid on this host marks a crash. Acquire takes the lease without sleeping and
    // records the holder it replaced.
    const LeaseHolder crashed = Holder(ThisHostName(), EndedProcessId());
    writeLease(LeaseFileContents(crashed));
    WriteLease lease(file, time.timing());
    ASSERT_TRUE(lease.acquire());
    EXPECT_EQ(time.sleeps, 0);
    EXPECT_TRUE(lease.tookOver());
    EXPECT_EQ(lease.takenFrom(), crashed);
    EXPECT_TRUE(lease.takenOverText().contains(ThisHostName()));
    EXPECT_EQ(ParseLeaseFile(dir.read("Office.ZM.lock")).pid, QCoreApplication::applicationPid());
    lease.release();
    // Release removes the lease file, and Office.ZM itself was never created, so the folder is
    // empty.
    EXPECT_EQ(dir.tree(), QStringList());
}

TEST_F(WriteLeaseTest, OneFromAnotherPCIsTakenOverOnlyOnceUnchangedForTheLimit)
{
    const QByteArray other = LeaseFileContents(Holder(QStringLiteral("PC-Sklad"), 77));
    writeLease(other);
    auto tryOnce = [this] {
        // A wait of 0 makes each acquire try once. Each try is a new WriteLease, so what is known
        // about an unchanged lease must outlast the objects.
        WriteLease lease(file, time.timing(0));
        return lease.acquire();
    };
    EXPECT_FALSE(tryOnce());
    // A new lease of that PC (it saved again) starts the watch anew.
    time.ms += 20000;
    writeLease(LeaseFileContents(Holder(QStringLiteral("PC-Sklad"), 78)));
    // The pid-78 lease is first seen here, at +20 s, and is held for 20 s unchanged at the next
    // try.
    EXPECT_FALSE(tryOnce());
    time.ms += 20000;
    EXPECT_FALSE(tryOnce()) << "watched for 20 s only";
    // At +50 s the pid-78 lease has been unchanged for 30 s, the default stale limit, so it is
    // taken over.
    time.ms += 10000;
    WriteLease last(file, time.timing(0));
    ASSERT_TRUE(last.acquire());
    EXPECT_TRUE(last.tookOver());
    EXPECT_EQ(last.takenFrom().host, QStringLiteral("PC-Sklad"));
    EXPECT_EQ(last.takenFrom().pid, 78);
}

TEST_F(WriteLeaseTest, OneThatCannotBeReadIsHeldByAnUnknownPC)
{
    // Empty or cut-off lease files make acquire fail with an unreadable holder, a message holding
    // the loaded text, and the bytes left as they were.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("host=PC-Sklad\nuser=")}) {
        writeLease(bytes);
        WriteLease lease(file, time.timing());
        EXPECT_FALSE(lease.acquire());
        EXPECT_FALSE(lease.holder().readable);
        EXPECT_TRUE(lease.heldText().contains(LoadText(4343)));
        EXPECT_EQ(dir.read("Office.ZM.lock"), bytes);
        time.ms += 60000; // a later try starts a new watch for the next case
        QFile::remove(LeasePathOf(file));
    }
}

TEST_F(WriteLeaseTest, ReleaseLeavesALeaseAnotherHolderTookOver)
{
    WriteLease lease(file, time.timing());
    ASSERT_TRUE(lease.acquire());
    const QByteArray theirs = LeaseFileContents(Holder(QStringLiteral("PC-Sklad"), 77));
    // Another holder overwrites the lease while this one still holds it.
    writeLease(theirs);
    // Release leaves the file alone when it no longer names this process.
    lease.release();
    EXPECT_EQ(dir.read("Office.ZM.lock"), theirs);
}

TEST_F(WriteLeaseTest, ALeaseThatCannotBeMadeSaysWhy)
{
    // The folder does not exist, so the lease file cannot be created. Acquire fails at once with
    // the system's text for ENOENT, and heldText falls back to that text.
    WriteLease lease(dir.file("gone/Office.ZM"), time.timing());
    EXPECT_FALSE(lease.acquire());
    EXPECT_EQ(lease.failure(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(lease.heldText(), lease.failure());
    EXPECT_EQ(time.sleeps, 0);
}

TEST(SaveCopies, OnlyThisPCsCopiesOfEndedProcessesAreRemoved)
{
    TempDir dir;
    const QString host = ThisHostName();
    const qint64 dead = EndedProcessId();
    // This copy names this host and a pid that has ended, the only combination removed.
    const QString mine = QStringLiteral("Office.ZM.zor-%1-%2-abcd1234").arg(host).arg(dead);
    // This process's own copy is kept, and so is another host's copy. Names without the
    // zor-host-pid part are kept, as is one with extra text after the suffix, and so is a copy of
    // a file the filter rejects.
    const QStringList kept = {
        QStringLiteral("Office.ZM.zor-%1-%2-abcd1234").arg(host).arg(QCoreApplication::applicationPid()),
        QStringLiteral("Office.ZM.zor-PC-Sklad-%1-abcd1234").arg(dead),
        QStringLiteral("Office.ZM.backup"),
        QStringLiteral("Office.ZM.zaloha"),
        QStringLiteral("Office.ZM.a1b2c3"),
        QStringLiteral("Gate.ZM.zor-%1-%2-abcd1234-note").arg(host).arg(dead),
        QStringLiteral("ModulZOR.INI.zor-%1-%2-abcd1234").arg(host).arg(dead),
    };
    dir.write(mine, "x");
    for (const QString &name : kept)
        dir.write(name, "x");
    // The filter picks whose copies are considered; only names ending in .ZM pass.
    RemoveStaleSaveCopies(dir.path(), [](QStringView name) { return name.endsWith(u".ZM"); });
    QStringList expected;
    for (const QString &name : kept)
        expected.append(u'/' + name);
    expected.sort();
    // tree gives paths from the folder's root with a leading slash, sorted.
    EXPECT_EQ(dir.tree(), expected);

    // A name made by SaveCopyNameFor parses back to its file, this host and this pid, even when
    // the file name holds a hyphen.
    const std::optional<SaveCopyOwner> owner =
        SaveCopyOwnerOf(QFileInfo(SaveCopyNameFor(dir.file("A-b.ZM"))).fileName());
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->of, QStringLiteral("A-b.ZM"));
    EXPECT_EQ(owner->host, host);
    EXPECT_EQ(owner->pid, QCoreApplication::applicationPid());
}

TEST(AtomicFile, ARenameThatFailsIsAFailedWrite)
{
    TempDir dir;
    const QString file = dir.file("Office.ZM");
    // A folder takes the name after the copy is written: the rename fails.
    const FileWriteResult r = ReplaceFileAtomically(file, "[Inicializacia]\r\n", QString(), [&](QString *) {
        return QDir().mkpath(file + QStringLiteral("/inside"));
    });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.isEmpty());
    // No temporary copy remains after the failed rename, only the folder and its contents.
    EXPECT_EQ(dir.tree(), QStringList({QStringLiteral("/Office.ZM"), QStringLiteral("/Office.ZM/inside")}));
}

namespace {

// Writes the count line with count while adding written keys, each with its three entries, so the
// two numbers can disagree.
QByteArray LockWithKeys(int count, int written)
{
    QByteArray out = "[Inicializacia]\r\nPopis=Office\r\nPocetKlucov=" + QByteArray::number(count) + "\r\n";
    for (int i = 1; i <= written; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += n + "=000000000000000" + n.right(1) + " Owner " + n + "\r\n_P" + n + "=\r\n_H" + n + "=0\r\n";
    }
    return out;
}

} // namespace

TEST(StableRead, AWholeLockFileIsOneWithEveryKeyItCounts)
{
    // A file is whole when it has entries for at least as many keys as its count says, with each
    // key's _H entry present. An empty file is not whole, and neither is a key entry with no count
    // line.
    EXPECT_TRUE(LockFileLooksWhole(LockWithKeys(0, 0)));
    EXPECT_TRUE(LockFileLooksWhole(LockWithKeys(3, 3)));
    EXPECT_TRUE(LockFileLooksWhole(LockWithKeys(2, 3))); // a key deleted: its entries may stay
    EXPECT_FALSE(LockFileLooksWhole(LockWithKeys(3, 2)));
    EXPECT_FALSE(LockFileLooksWhole(QByteArray()));
    EXPECT_TRUE(LockFileLooksWhole("[Inicializacia]\r\nPopis=Office\r\n")); // no keys, no count
    EXPECT_FALSE(LockFileLooksWhole("[Inicializacia]\r\nPopis=Office\r\n1=0000000000000001 Ann\r\n"));
    QByteArray halfAKey = LockWithKeys(3, 3);
    halfAKey.truncate(halfAKey.lastIndexOf("_H3"));
    EXPECT_FALSE(LockFileLooksWhole(halfAKey));
}

TEST(StableRead, AFileRewrittenEntryByEntryIsReadOnceItSettles)
{
    TempDir dir;
    const QString file = dir.file("Office.ZM");
    // The other program's save: one more entry each time this one waits,
    // then the count last, as a rewrite in place goes.
    QList<QByteArray> stages;
    // Stages of 0 to 3 keys with count 0 each look whole but keep changing; the read must not
    // settle on one of them and returns only the final bytes.
    const QByteArray final = LockWithKeys(4, 4);
    for (int i = 0; i <= 4; ++i)
        stages.append(LockWithKeys(i == 4 ? 4 : 0, i));
    stages.append(final);
    dir.write("Office.ZM", stages.takeFirst());
    qint64 ms = 0;
    StableReadTiming timing;
    timing.monotonicMs = [&] { return ms; };
    timing.sleepMs = [&](int pause) {
        ms += pause;
        if (!stages.isEmpty())
            dir.write("Office.ZM", stages.takeFirst());
    };
    const StableRead r = ReadLockFileStable(file, timing);
    EXPECT_TRUE(r.settled);
    EXPECT_EQ(r.bytes, final);

    // A file cut short and left so is never taken as settled.
    dir.write("Office.ZM", LockWithKeys(4, 2));
    ms = 0;
    const StableRead cut = ReadLockFileStable(file, timing);
    EXPECT_FALSE(cut.settled);
    EXPECT_GE(ms, 10000);
}
