#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A lock file read for a merge. The Windows program rewrites a lock file in
// place, one entry per write, so a single read may catch it halfway: keys
// missing from such a read would be merged as deleted. A read counts only when
// two reads a moment apart agree byte for byte and the file is whole.
struct StableRead {
    bool settled = false; // the reads agreed and the file is whole (or is missing in both)
    bool exists = false;
    int error = 0; // errno when the file is there but could not be read
    QByteArray bytes;
};

struct StableReadTiming {
    int totalMs = 10000; // give up after this
    int firstGapMs = 40; // between the two reads, doubled while they differ
    std::function<qint64()> monotonicMs;
    std::function<void(int ms)> sleepMs;
};
StableReadTiming DefaultStableReadTiming();
void SetDefaultStableReadTiming(const StableReadTiming &timing);

StableRead ReadLockFileStable(const QString &file, const StableReadTiming &timing = DefaultStableReadTiming());

// True when the lock's section has entries and every key up to "PocetKlucov"
// has its entries (those the first key has): a lock file not cut in the
// middle of a save.
bool LockFileLooksWhole(const QByteArray &bytes);

// One plain read: exists false when the file is missing; error set when it
// is there but could not be read.
StableRead ReadFileOnce(const QString &file);
