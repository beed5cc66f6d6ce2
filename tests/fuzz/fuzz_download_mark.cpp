// The download mark kept in a lock file, which another PC or the Windows
// program may have edited: a mark that cannot be read means no mark, never a
// position. Whatever reads is exactly what the program writes for it, and
// names a place inside the ring.
#include "fuzz_target.h"
#include "register/download_mark.h"

ZOR_FUZZ_TARGET(download_mark)
{
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    const std::optional<DownloadMark> mark = ParseDownloadMark(text);
    if (!mark)
        return;
    FUZZ_CHECK(FormatDownloadMark(*mark) == text);
    FUZZ_CHECK(mark->writeIndex >= 0 && mark->writeIndex < RegisterImage::Records);
    FUZZ_CHECK(mark->records >= 0 && mark->records <= RegisterImage::Records);
    FUZZ_CHECK(mark->records == RegisterImage::Records || mark->records == mark->writeIndex);
    FUZZ_CHECK((mark->records == 0) == mark->newest.isEmpty());
    FUZZ_CHECK(mark->newest.isEmpty() || mark->newest.size() == 3);
    FUZZ_CHECK(mark->counter >= -1 && mark->counter <= 32767);
    FUZZ_CHECK(mark->fileSize >= 0 && mark->fileEndHash.size() == 32);
    FUZZ_CHECK(mark->downloadUtc.isValid());
}
