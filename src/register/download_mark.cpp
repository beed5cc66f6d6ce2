#include "register/download_mark.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <limits>

namespace {

// Enough of the file's end that another program's line, appended or edited,
// changes it; small enough to read at every download.
constexpr qint64 kEndBytes = 4096;
constexpr int kHashBytes = 32;
const QString kVersion = QStringLiteral("1");
const QString kNone = QStringLiteral("-");
const QString kMomentFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");

// A whole number written the one way FormatDownloadMark writes it: digits
// only, no leading zero, no sign. -1 otherwise.
qint64 canonicalNumber(const QString &text, qint64 largest)
{
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.front() == u'0'))
        return -1;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= largest ? value : -1;
}

// Upper-case hexadecimal of exactly `bytes` bytes.
std::optional<QByteArray> canonicalHex(const QString &text, int bytes)
{
    if (text.size() != bytes * 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

QString orderText(SlashOrder order)
{
    return order == SlashOrder::DayFirst     ? QStringLiteral("D")
           : order == SlashOrder::MonthFirst ? QStringLiteral("M")
                                             : kNone;
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace

QString FormatDownloadMark(const DownloadMark &mark)
{
    return QStringList{kVersion,
                       QString::number(mark.writeIndex),
                       mark.counter < 0 ? kNone : QString::number(mark.counter),
                       QString::number(mark.records),
                       mark.newest.isEmpty() ? kNone : hex(mark.newest),
                       QString::number(mark.fileSize),
                       hex(mark.fileEndHash),
                       mark.downloadUtc.toUTC().toString(kMomentFormat),
                       orderText(mark.order)}
        .join(u';');
}

std::optional<DownloadMark> ParseDownloadMark(const QString &text)
{
    const QStringList f = text.split(u';');
    if (f.size() != 9 || f[0] != kVersion)
        return std::nullopt;
    DownloadMark mark;
    const qint64 w = canonicalNumber(f[1], RegisterImage::Records - 1);
    const qint64 counter = f[2] == kNone ? -1 : canonicalNumber(f[2], 32767);
    const qint64 records = canonicalNumber(f[3], RegisterImage::Records);
    const std::optional<QByteArray> newest = f[4] == kNone ? QByteArray() : canonicalHex(f[4], 3);
    const qint64 size = canonicalNumber(f[5], std::numeric_limits<qint64>::max() / 16);
    const std::optional<QByteArray> hash = canonicalHex(f[6], kHashBytes);
    if (w < 0 || (counter < 0 && f[2] != kNone) || records < 0 || !newest || size < 0 || !hash)
        return std::nullopt;
    // A ring with records names its newest; an empty one names none.
    if ((records == 0) != newest->isEmpty())
        return std::nullopt;
    // A ring that has not wrapped holds exactly the records up to its index.
    if (records < RegisterImage::Records && records != w)
        return std::nullopt;
    if (f[8] != kNone && f[8] != u"D" && f[8] != u"M")
        return std::nullopt;
    // The moment is UTC, whatever the zone of the PC that reads it: read with
    // the format alone it would be taken as a local time (and one in the
    // hour skipped in spring would not read at all).
    const QDateTime when = QDateTime::fromString(f[7], Qt::ISODate);
    if (!when.isValid() || when.timeSpec() != Qt::UTC || when.toString(kMomentFormat) != f[7])
        return std::nullopt;
    mark.writeIndex = int(w);
    mark.counter = int(counter);
    mark.records = int(records);
    mark.newest = *newest;
    mark.fileSize = size;
    mark.fileEndHash = *hash;
    mark.downloadUtc = when.toUTC();
    mark.order = f[8] == u"D" ? SlashOrder::DayFirst : f[8] == u"M" ? SlashOrder::MonthFirst : SlashOrder::Unknown;
    return mark;
}

std::optional<RegisterFileEnd> ReadRegisterFileEnd(const QString &registerFile)
{
    RegisterFileEnd end;
    QFile file(registerFile);
    if (!file.exists())
        return end;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    end.size = file.size();
    const qint64 from = qMax<qint64>(0, end.size - kEndBytes);
    if (!file.seek(from))
        return std::nullopt;
    const QByteArray tail = file.read(end.size - from);
    if (tail.size() != end.size - from)
        return std::nullopt;
    end.hash = QCryptographicHash::hash(tail, QCryptographicHash::Sha256);
    return end;
}

bool FileEndsAsMarked(const DownloadMark &mark, const std::optional<RegisterFileEnd> &end)
{
    return end && end->size == mark.fileSize && end->hash == mark.fileEndHash;
}

DownloadMark MarkOfDownload(const RegisterImage &image, const RegisterFileEnd &end, const QDateTime &downloadUtc,
                            SlashOrder order)
{
    DownloadMark mark;
    mark.writeIndex = image.writeIndex();
    mark.counter = image.hasClockReading() ? image.clockReading() : -1;
    mark.records = RecordCount(image);
    if (mark.records > 0)
        mark.newest = RecordBytes(image, (mark.writeIndex + RegisterImage::Records - 1) % RegisterImage::Records);
    mark.fileSize = end.size;
    mark.fileEndHash = end.hash;
    mark.downloadUtc = downloadUtc.toUTC();
    mark.order = order;
    return mark;
}
