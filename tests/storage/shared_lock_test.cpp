// Two programs on one lock file, as two PCs on a shared database folder: each
// is a CurrentLock of its own on the same path.
#include "storage/checked_lock_write.h"
#include "storage/current_lock.h"
#include "storage/file_fingerprint.h"
#include "storage/lock_entry_edit.h"
#include "storage/lock_file.h"
#include "storage/lock_properties.h"
#include "storage/new_lock_file.h"
#include "storage/profile_file.h"
#include "storage/stable_read.h"
#include "storage/write_lease.h"
#include "texts/load_text.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

KeyRecord K(const QString &id, const QString &owner, const QString &note = {})
{
    KeyRecord k;
    k.Identifier = FixedIdentifier(id);
    k.Owner = owner;
    k.Note = note;
    return k;
}

QStringList Owners(const KeyList &keys)
{
    QStringList owners;
    for (qsizetype i = 1; i < keys.size(); ++i)
        owners.append(keys[i].Owner + (keys[i].Note.isEmpty() ? QString() : u'/' + keys[i].Note));
    return owners;
}

// Sets a file's modification time, as a copy tool or a Windows PC may.
void SetModified(const QString &file, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

struct Questions : LockSaveQuestions {
    std::optional<QVector<bool>> answer;
    QVector<KeyConflict> asked;
    QStringList told;
    QString leaseOf; // the lease looked for while telling
    bool leaseHeldWhileTold = false;
    std::optional<QString> newLock;
    QStringList gone;
    std::optional<QVector<bool>> detailAnswer;
    QVector<FieldConflict> detailsAsked;
    std::optional<QVector<bool>> resolveConflicts(const QVector<KeyConflict> &conflicts) override
    {
        asked = conflicts;
        return answer;
    }
    std::optional<QVector<bool>> resolveDetailConflicts(const QVector<FieldConflict> &conflicts) override
    {
        detailsAsked = conflicts;
        return detailAnswer;
    }
    void tellMerged(const QString &line) override
    {
        told.append(line);
        leaseHeldWhileTold = leaseHeldWhileTold || (!leaseOf.isEmpty() && QFile::exists(LeasePathOf(leaseOf)));
    }
    std::optional<QString> newLockForGone(const QString &goneFile) override
    {
        gone.append(goneFile);
        return newLock;
    }
};

class SharedLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("Office.ZM");
        CurrentLock first;
        first.NazovSuboruZamkov = file;
        for (int i = 1; i <= 6; ++i)
            first.keys.append(K(QString::number(i), QStringLiteral("Owner %1").arg(i)));
        ASSERT_TRUE(first.save(clock));
        for (CurrentLock *lock : {&a, &b}) {
            lock->NazovSuboruZamkov = file;
            lock->load();
        }
        a.questions = &qa;
        b.questions = &qb;
    }

    KeyList onDisk() const { return LoadLockFile(file).keys; }

    TempDir dir;
    QString file;
    FakeClock clock;
    CurrentLock a, b;
    Questions qa, qb;
};

} // namespace

TEST(FileFingerprint, TellsAReplacedFileEvenWithTheSameSizeAndTime)
{
    TempDir dir;
    const QString file = dir.file("Gate.ZM");
    dir.write("Gate.ZM", "[Inicializacia]\r\n1=AAAA Novak\r\n");
    const time_t anHourAgo = ::time(nullptr) - 3600;
    SetModified(file, anHourAgo);
    const FileFingerprint seen = ReadFileFingerprint(file);
    ASSERT_TRUE(seen.exists);
    EXPECT_TRUE(FileStillAsRead(seen, file));

    // Touched without a change of content: still the same.
    SetModified(file, anHourAgo + 5);
    EXPECT_TRUE(FileStillAsRead(seen, file));
    SetModified(file, anHourAgo);

    // Replaced by a rename with other bytes of the same length and the same time.
    dir.write("Gate.ZM.new", "[Inicializacia]\r\n1=BBBB Novak\r\n");
    SetModified(dir.file("Gate.ZM.new"), anHourAgo);
    ASSERT_EQ(std::rename(QFile::encodeName(dir.file("Gate.ZM.new")).constData(), QFile::encodeName(file).constData()),
              0);
    QByteArray now;
    EXPECT_FALSE(FileStillAsRead(seen, file, &now));
    EXPECT_EQ(now, QByteArray("[Inicializacia]\r\n1=BBBB Novak\r\n"));

    // Rewritten in place, the time set back: the same size, time and inode.
    const FileFingerprint second = ReadFileFingerprint(file);
    dir.write("Gate.ZM", "[Inicializacia]\r\n1=CCCC Novak\r\n");
    SetModified(file, anHourAgo);
    EXPECT_FALSE(FileStillAsRead(second, file));

    ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
    EXPECT_FALSE(FileStillAsRead(second, file));
}

TEST_F(SharedLockTest, ChangesOfTwoProgramsToDifferentKeysAreBothKept)
{
    // B changes key 3 and adds two keys; A, which read the lock before that,
    // then changes key 5.
    b.keys[3].Owner = "Changed by B";
    b.keys.append(K("7", "Added by B"));
    b.keys.append(K("8", "Added by B too"));
    ASSERT_TRUE(b.save(clock));
    a.keys[5].Note = "Changed by A";
    qa.leaseOf = file;
    ASSERT_TRUE(a.save(clock));

    EXPECT_EQ(Owners(onDisk()), (QStringList{"Owner 1", "Owner 2", "Changed by B", "Owner 4", "Owner 5/Changed by A",
                                             "Owner 6", "Added by B", "Added by B too"}));
    EXPECT_EQ(a.keys, onDisk());
    ASSERT_EQ(qa.told.size(), 1); // one line about what came from the other PC
    // Told once the lease is given back: other PCs do not wait on the operator.
    EXPECT_FALSE(qa.leaseHeldWhileTold);
    EXPECT_TRUE(qa.asked.isEmpty());

    // A's next save finds the file as it wrote it: nothing more to tell.
    a.keys[1].Note = "again";
    ASSERT_TRUE(a.save(clock));
    EXPECT_EQ(qa.told.size(), 1);
}

TEST_F(SharedLockTest, AKeyDeletedElsewhereIsNotBroughtBack)
{
    b.keys.remove(2); // "Owner 2" lost the key
    ASSERT_TRUE(b.save(clock));
    a.keys[6].Owner = "New tenant";
    ASSERT_TRUE(a.save(clock));
    EXPECT_EQ(Owners(onDisk()), (QStringList{"Owner 1", "Owner 3", "Owner 4", "Owner 5", "New tenant"}));
}

TEST_F(SharedLockTest, ConflictsAreAskedAndCancelWritesNothing)
{
    b.keys[2].Owner = "Holder from B";
    b.keys[4].Note = "B's note";
    ASSERT_TRUE(b.save(clock));
    const QByteArray written = dir.read("Office.ZM");

    a.keys[2].Owner = "Holder from A"; // the same key's holder, differently
    a.keys.remove(4);                  // deleted here, edited there
    a.keys[1].Note = "A's own";
    qa.answer.reset();
    QString failure;
    EXPECT_FALSE(a.save(clock, QString(), &failure));
    EXPECT_TRUE(failure.isEmpty());
    ASSERT_EQ(qa.asked.size(), 2);
    EXPECT_EQ(qa.asked[0].mine->Owner, u"Holder from A");
    EXPECT_EQ(qa.asked[0].theirs->Owner, u"Holder from B");
    EXPECT_FALSE(qa.asked[1].mine.has_value());
    EXPECT_EQ(qa.asked[1].theirs->Note, u"B's note");
    EXPECT_EQ(dir.read("Office.ZM"), written); // the disk as the other PC left it
    EXPECT_EQ(a.keys, onDisk());               // and the list shows it
}

TEST_F(SharedLockTest, ChosenVersionsAreWrittenWithEverythingElse)
{
    b.keys[2].Owner = "Holder from B";
    b.keys[4].Note = "B's note";
    ASSERT_TRUE(b.save(clock));
    a.keys[2].Owner = "Holder from A";
    a.keys.remove(4);
    a.keys[1].Note = "A's own";
    qa.answer = QVector<bool>{false, true}; // B's holder, A's delete
    ASSERT_TRUE(a.save(clock));
    EXPECT_EQ(Owners(onDisk()), (QStringList{"Owner 1/A's own", "Holder from B", "Owner 3", "Owner 5", "Owner 6"}));
}

TEST_F(SharedLockTest, ALockDeletedElsewhereIsNotRecreated)
{
    ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
    const QStringList before = dir.tree();
    a.keys[1].Owner = "Lost edit";
    QString failure;
    EXPECT_FALSE(a.save(clock, QString(), &failure));
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_EQ(qa.gone, QStringList{file});
    EXPECT_EQ(dir.tree(), before);
    EXPECT_EQ(a.keyCount(), 0);
}

TEST_F(SharedLockTest, ALockRenamedElsewhereCanBeSavedAsANewLock)
{
    ASSERT_EQ(std::rename(QFile::encodeName(file).constData(), QFile::encodeName(dir.file("Renamed.ZM")).constData()),
              0);
    a.keys[1].Owner = "Kept edit";
    qa.newLock = dir.file("Office copy.ZM");
    ASSERT_TRUE(a.save(clock));
    EXPECT_EQ(a.NazovSuboruZamkov, dir.file("Office copy.ZM"));
    EXPECT_EQ(IniRead(kLockSection, "Popis", a.NazovSuboruZamkov), u"Office copy");
    EXPECT_EQ(LoadLockFile(a.NazovSuboruZamkov).keys, a.keys);
    EXPECT_EQ(a.keys[1].Owner, u"Kept edit");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(LoadLockFile(dir.file("Renamed.ZM")).keys[1].Owner, u"Owner 1");
}

TEST_F(SharedLockTest, FollowTakesWhatTheOtherProgramWrote)
{
    EXPECT_FALSE(a.follow());
    b.keys.append(K("9", "From B"));
    ASSERT_TRUE(b.save(clock));
    EXPECT_TRUE(a.follow());
    EXPECT_EQ(a.keys, b.keys);
    EXPECT_FALSE(a.follow());

    // A change of this program not saved yet is left to its save.
    a.keys[1].Owner = "Pending";
    b.keys[2].Owner = "B again";
    ASSERT_TRUE(b.save(clock));
    EXPECT_FALSE(a.follow());
    EXPECT_EQ(a.keys[1].Owner, u"Pending");
}

TEST_F(SharedLockTest, DetailsWrittenFromAnOlderReadMergeEntryByEntry)
{
    // B takes a new contact and a key; A, which read the lock before that,
    // writes the details of its dialog.
    b.keys.append(K("7", "Added by B"));
    ASSERT_TRUE(b.save(clock));
    ASSERT_EQ(b.write(LockEntryEdit("KontaktnaOsoba", "Eva from B", QString()), QString()), LockWriteOutcome::Written);
    const QString settings = dir.file("ModulZOR.INI");
    auto details = [&](const QString &contact, const QString &location) {
        LockProperties p = LockPropertiesOf(a.asRead.bytes);
        p.KontaktnaOsoba = contact;
        p.UmiestnenieZOR = location;
        return p;
    };
    ASSERT_EQ(WriteLockProperties(a, settings, details(QString(), "Hall"), clock.now()), LockWriteOutcome::Written);
    LockProperties onDiskNow = ReadLockProperties(file);
    EXPECT_EQ(onDiskNow.KontaktnaOsoba, u"Eva from B");
    EXPECT_EQ(onDiskNow.UmiestnenieZOR, u"Hall");
    EXPECT_EQ(Owners(onDisk()).last(), u"Added by B");
    ASSERT_EQ(qa.told.size(), 1);
    EXPECT_TRUE(qa.told[0].contains(LoadText(4313))) << qa.told[0].toStdString();
    EXPECT_TRUE(qa.detailsAsked.isEmpty());

    // The same detail changed on both sides is asked; Cancel writes nothing,
    // a choice of the other side's value writes it with everything else.
    ASSERT_EQ(b.write(LockEntryEdit("KontaktnaOsoba", "Eva again", QString()), QString()), LockWriteOutcome::Written);
    const QByteArray written = dir.read("Office.ZM");
    EXPECT_EQ(WriteLockProperties(a, settings, details("Adam", "Yard"), clock.now()), LockWriteOutcome::Cancelled);
    ASSERT_EQ(qa.detailsAsked.size(), 1);
    EXPECT_EQ(qa.detailsAsked[0].name, u"KontaktnaOsoba");
    EXPECT_EQ(qa.detailsAsked[0].mine, u"Adam");
    EXPECT_EQ(qa.detailsAsked[0].theirs, u"Eva again");
    EXPECT_EQ(dir.read("Office.ZM"), written);

    ASSERT_EQ(b.write(LockEntryEdit("KontaktnaOsoba", "Eva once more", QString()), QString()),
              LockWriteOutcome::Written);
    qa.detailAnswer = QVector<bool>{false};
    ASSERT_EQ(WriteLockProperties(a, settings, details("Adam", "Yard"), clock.now()), LockWriteOutcome::Written);
    onDiskNow = ReadLockProperties(file);
    EXPECT_EQ(onDiskNow.KontaktnaOsoba, u"Eva once more");
    EXPECT_EQ(onDiskNow.UmiestnenieZOR, u"Yard");
}

TEST_F(SharedLockTest, WritesIntoALockRemovedElsewhereWriteNothing)
{
    ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
    const QStringList before = dir.tree();
    LockProperties p;
    p.KontaktnaOsoba = "Eva";
    EXPECT_EQ(WriteLockProperties(a, dir.file("ModulZOR.INI"), p, clock.now()), LockWriteOutcome::Gone);
    EXPECT_EQ(a.write(LockEntryEdit("CasPoslednejAktualizacie", "now", QString()), QString()), LockWriteOutcome::Gone);
    EXPECT_EQ(dir.tree(), before);
}

TEST_F(SharedLockTest, ANewLockDoesNotReplaceOneAnotherPCCreatedUnderItsName)
{
    // The other program's lock appeared after this one found the name free:
    // writing the new lock over it used to set its count to 0.
    const QString gate = dir.file("Gate.ZM");
    CurrentLock other;
    other.NazovSuboruZamkov = gate;
    other.keys.append(K("1", "Eva"));
    ASSERT_TRUE(other.save(clock));
    ASSERT_TRUE(WriteNewLockFile(gate, "Gate", QDate(2026, 3, 14), QString()));
    EXPECT_EQ(Owners(LoadLockFile(gate).keys), QStringList{"Eva"});
    EXPECT_EQ(IniRead(kLockSection, "Popis", gate), u"Gate");
}

namespace {

// Another program's moves placed by the writer's seam: after the save has
// read and merged, right before it puts its version in place.
class SeamTest : public SharedLockTest {
protected:
    void TearDown() override
    {
        SetLockWriteHookForTests({});
        SetDefaultLeaseTiming(LeaseTiming());
        SetDefaultStableReadTiming(StableReadTiming());
    }
    void atTheSeam(std::function<void()> move)
    {
        SetLockWriteHookForTests([move, done = false](const QString &) mutable {
            if (!std::exchange(done, true))
                move();
        });
    }
    // Waits on a clock of the test's own, doing then() at the third pause.
    void fakeWaits(std::function<void()> then = {})
    {
        LeaseTiming lt;
        lt.monotonicMs = [this] { return ms; };
        lt.sleepMs = [this, then](int pause) {
            ms += pause;
            if (++pauses == 3 && then)
                then();
        };
        SetDefaultLeaseTiming(lt);
        StableReadTiming st;
        st.monotonicMs = [this] { return ms; };
        st.sleepMs = [this](int pause) { ms += pause; };
        SetDefaultStableReadTiming(st);
    }

    qint64 ms = 0;
    int pauses = 0;
};

LeaseHolder OtherPC()
{
    LeaseHolder h;
    h.readable = true;
    h.host = QStringLiteral("PC-Recepcia");
    h.user = QStringLiteral("jana");
    h.pid = 4242;
    h.since = QDateTime::currentDateTimeUtc();
    return h;
}

} // namespace

TEST_F(SeamTest, AWriteInPlaceJustBeforeTheReplaceIsMergedIn)
{
    // The Windows program changes key 3 in place after this save read the file.
    atTheSeam([this] {
        KeyList theirs = onDisk();
        theirs[3].Owner = "Written in place";
        ASSERT_TRUE(SaveLockFile(file, theirs, clock.now()));
    });
    a.keys[5].Note = "Changed by A";
    ASSERT_TRUE(a.save(clock));
    EXPECT_EQ(Owners(onDisk()),
              (QStringList{"Owner 1", "Owner 2", "Written in place", "Owner 4", "Owner 5/Changed by A", "Owner 6"}));
    // No lease, no copy left; the history beside the lock.
    EXPECT_EQ(dir.tree(), (QStringList{"/Office.ZM", "/Office.hist"}));
}

TEST_F(SeamTest, ALockDeletedOrRenamedDuringTheSaveIsNotBroughtBack)
{
    for (const bool renamed : {false, true}) {
        atTheSeam([this, renamed] {
            if (renamed)
                ASSERT_EQ(std::rename(QFile::encodeName(file).constData(),
                                      QFile::encodeName(dir.file("Renamed.ZM")).constData()),
                          0);
            else
                ASSERT_TRUE(QFile::remove(file));
        });
        CurrentLock &lock = renamed ? b : a;
        const QByteArray history = dir.read("Office.hist");
        lock.keys[1].Owner = "Not written";
        QString failure;
        EXPECT_FALSE(lock.save(clock, QString(), &failure));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ((renamed ? qb : qa).gone, QStringList{file}); // the "deleted elsewhere" question
        EXPECT_EQ(dir.read("Office.hist"), history);            // and no change told of
        if (renamed) {
            EXPECT_EQ(LoadLockFile(dir.file("Renamed.ZM")).keys[1].Owner, u"Owner 1");
            EXPECT_EQ(dir.tree(), (QStringList{"/Office.hist", "/Renamed.ZM"}));
        } else {
            EXPECT_EQ(dir.tree(), QStringList{"/Office.hist"});
            ASSERT_TRUE(SaveLockFile(file, b.keys, clock.now())); // back for the renaming round
        }
    }
}

TEST_F(SeamTest, ALeaseOfAnotherPCIsWaitedForThenMergedWith)
{
    dir.write("Office.ZM.lock", LeaseFileContents(OtherPC()));
    // The other PC saves key 2 and lets go while this one waits.
    fakeWaits([this] {
        KeyList theirs = onDisk();
        theirs[2].Owner = "Saved by the other PC";
        ASSERT_TRUE(SaveLockFile(file, theirs, clock.now()));
        QFile::remove(file + QStringLiteral(".lock"));
    });
    a.keys[4].Owner = "Saved here";
    ASSERT_TRUE(a.save(clock));
    EXPECT_EQ(Owners(onDisk()),
              (QStringList{"Owner 1", "Saved by the other PC", "Owner 3", "Saved here", "Owner 5", "Owner 6"}));
}

TEST_F(SeamTest, ALeaseKeptByAnotherPCWritesNothingAndNamesIt)
{
    const QByteArray before = dir.read("Office.ZM");
    const QByteArray history = dir.read("Office.hist");
    dir.write("Office.ZM.lock", LeaseFileContents(OtherPC()));
    fakeWaits();
    a.keys[4].Owner = "Not saved";
    QString failure;
    EXPECT_FALSE(a.save(clock, QString(), &failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("PC-Recepcia"))) << qPrintable(failure);
    EXPECT_TRUE(failure.contains(QStringLiteral("jana"))) << qPrintable(failure);
    EXPECT_EQ(dir.read("Office.ZM"), before);
    EXPECT_EQ(dir.tree(), (QStringList{"/Office.ZM", "/Office.ZM.lock", "/Office.hist"}));
    EXPECT_EQ(dir.read("Office.hist"), history); // a save that failed tells nothing
    EXPECT_EQ(a.keys[4].Owner, u"Not saved");    // kept for the next try
}

TEST_F(SeamTest, AFileCaughtHalfwayIsNeverMergedAsDeletions)
{
    // Another program is cut off in the middle of rewriting the lock:
    // three of its six keys are there.
    const QByteArray whole = dir.read("Office.ZM");
    const QByteArray cut = whole.left(whole.indexOf("\r\n4=") + 2);
    ASSERT_FALSE(LockFileLooksWhole(cut));
    dir.write("Office.ZM", cut);
    const QByteArray history = dir.read("Office.hist");
    fakeWaits();
    a.keys[6].Owner = "Changed by A";
    QString failure;
    EXPECT_FALSE(a.save(clock, QString(), &failure));
    EXPECT_EQ(failure, LoadText(4342));
    EXPECT_EQ(dir.read("Office.ZM"), cut);
    EXPECT_EQ(dir.tree(), (QStringList{"/Office.ZM", "/Office.hist"}));
    EXPECT_EQ(dir.read("Office.hist"), history);
}
