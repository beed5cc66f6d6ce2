// A lease file as another PC left it: any bytes. One that cannot be read is
// held by an unknown PC, never free: acquiring waits and gives up, and the
// file stays as it was. One that reads is the holder it names, and writing
// that holder gives the same bytes back.
#include "fuzz_target.h"
#include "storage/write_lease.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

ZOR_FUZZ_TARGET(write_lease)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const LeaseHolder holder = ParseLeaseFile(bytes);
    if (holder.readable) {
        FUZZ_CHECK(!holder.host.isEmpty() && holder.pid > 0 && holder.since.isValid());
        FUZZ_CHECK(ParseLeaseFile(LeaseFileContents(holder)) == holder);
        return;
    }
    static QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Fuzz.ZM");
    const QString lease = LeasePathOf(file);
    {
        QFile out(lease);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
    }
    qint64 ms = 0;
    LeaseTiming timing;
    timing.waitMs = 100;
    timing.staleMs = 1'000'000;
    timing.monotonicMs = [&ms] { return ms; };
    timing.sleepMs = [&ms](int pause) { ms += pause; };
    {
        WriteLease writer(file, timing);
        FUZZ_CHECK(!writer.acquire());
        FUZZ_CHECK(!writer.holder().readable);
        FUZZ_CHECK(!writer.tookOver());
    }
    QFile in(lease);
    FUZZ_CHECK(in.open(QIODevice::ReadOnly) && in.readAll() == bytes);
    in.close();
    QFile::remove(lease);
}
