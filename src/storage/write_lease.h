#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

// Who holds a file's write lease, as the lease file says. The file is written
// by whichever PC holds the lease, so anything in it may be cut or garbled:
// readable is false then, and the lease counts as held by an unknown PC.
struct LeaseHolder {
    bool readable = false;
    QString host;
    QString user;
    qint64 pid = 0;
    QDateTime since; // UTC, by the holder's clock; shown, never compared with ours

    bool operator==(const LeaseHolder &) const = default;
};

// The contents of a lease file and back.
QByteArray LeaseFileContents(const LeaseHolder &holder);
LeaseHolder ParseLeaseFile(const QByteArray &bytes);

// This process as a lease holder, now.
LeaseHolder ThisProcessAsHolder();

// "<file>.lock": the lease beside the file it guards.
QString LeasePathOf(const QString &file);

// How long to wait for a lease and when one counts as left behind. Tests pass
// their own clock and sleep.
struct LeaseTiming {
    int waitMs = 5000;   // for a holder to finish before giving up
    int staleMs = 30000; // an unchanged lease watched this long was left by a crash
    std::function<qint64()> monotonicMs;
    std::function<void(int ms)> sleepMs;
};

// The timing every lease of this process uses unless given its own; tests
// shorten it.
LeaseTiming DefaultLeaseTiming();
void SetDefaultLeaseTiming(const LeaseTiming &timing);

// The right to replace one file, shared by every PC that opens the folder:
// the lease file is created with O_CREAT|O_EXCL, which servers of network
// shares carry out atomically. Held from before the file is read for a merge
// until after it is replaced, so that two writers never merge against the same
// version. A lease of a process that is gone (same host) or one that stays
// unchanged for staleMs (any host, watched on this PC's own clock, never by
// comparing clocks) is taken over. Leases nest within one thread: a write
// inside a held lease of the same file goes ahead.
class WriteLease {
public:
    explicit WriteLease(QString file, LeaseTiming timing = DefaultLeaseTiming());
    ~WriteLease();
    WriteLease(const WriteLease &) = delete;
    WriteLease &operator=(const WriteLease &) = delete;

    // Waits up to waitMs. False when another holder kept it (holder() says
    // who) or the lease file could not be made (failure() says why).
    bool acquire();
    void release();
    bool held() const { return held_; }

    const LeaseHolder &holder() const { return holder_; }
    QString failure() const { return failure_; }
    // A lease left behind was taken over on the way: whose it was.
    bool tookOver() const { return tookOver_; }
    const LeaseHolder &takenFrom() const { return takenFrom_; }

    // The texts for the operator: who holds the lock, and whose left-behind
    // lease was taken over.
    QString heldText() const;
    QString takenOverText() const;

private:
    bool tryCreate(int *error);
    bool takeOverIfLeftBehind(const QByteArray &contents);
    qint64 nowMs() const;
    QString heldKey() const;

    QString file_;
    QString lease_;
    LeaseTiming timing_;
    bool held_ = false;
    bool nested_ = false;
    QByteArray mine_;
    LeaseHolder holder_;
    QString failure_;
    bool tookOver_ = false;
    LeaseHolder takenFrom_;
};

// Runs work while holding file's lease. False, with the reason in *failure,
// when the lease could not be had or work failed. For anything written beside
// a lock file that must not interleave with another PC's write of it.
bool RunUnderWriteLease(const QString &file, const std::function<bool(QString *failure)> &work, QString *failure);
