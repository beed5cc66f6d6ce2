// A register image from the line: the records read out of any image are a
// part of the ring with sane fields, and the time reconstruction gives one
// distance per record.
#include "fuzz_target.h"
#include "register/register_image.h"
#include "register/time_reconstruction.h"

ZOR_FUZZ_TARGET(register_image)
{
    if (size < 1)
        return;
    const bool voting = data[0] & 1;
    RegisterImage image;
    image.bytes = FuzzBytes(data + 1, size - 1).left(RegisterImage::Size);
    image.bytes.append(QByteArray(RegisterImage::Size - image.bytes.size(), '\0'));
    const QVector<RegisterRecord> records = RecordsNewestFirst(image, voting);
    FUZZ_CHECK(records.size() <= RegisterImage::Records);
    for (const RegisterRecord &r : records) {
        FUZZ_CHECK(r.KeyIndex >= 0 && r.KeyIndex <= RegisterImage::NeverWritten);
        FUZZ_CHECK(r.ClockValue >= 0 && r.ClockValue <= ClockRange(voting));
        FUZZ_CHECK(r.Vote >= 0 && r.Vote <= 3);
        FUZZ_CHECK(voting || r.Vote == 0);
    }
    const std::optional<int> reference =
        image.hasClockReading() ? std::optional<int>(image.clockReading()) : std::nullopt;
    const QVector<qint64> minutes = MinutesBeforeDownload(records, reference, ClockRange(voting));
    FUZZ_CHECK(minutes.size() == records.size());
    // Older records happened longer before the download, never less long.
    for (qsizetype k = 1; k < minutes.size(); ++k)
        FUZZ_CHECK(minutes[k] >= minutes[k - 1]);
}
