#include "warnings/alarm_file.h"

#include "storage/windows1250.h"

#include <QIODevice>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

void appendInt32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendText(QByteArray &out, const QString &text)
{
    const QByteArray bytes = Windows1250::encode(text);
    appendInt32(out, qint32(bytes.size()));
    out.append(bytes);
}

// Reads the pieces of the file in order and remembers the first failure, so
// that the caller reads like the layout and checks once at the end.
class Reader {
public:
    explicit Reader(QIODevice &in) : in_(in) {}

    bool ok() const { return ok_; }

    qint32 int32()
    {
        char bytes[4];
        if (!take(bytes, 4))
            return 0;
        return qFromLittleEndian<qint32>(bytes);
    }

    double float64()
    {
        char bytes[8];
        if (!take(bytes, 8))
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(bytes);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A length and that many bytes. The length is checked against what is left
    // of the file first, so a damaged length never makes us allocate for it.
    QByteArray bytes()
    {
        const qint32 length = int32();
        if (!ok_)
            return {};
        if (length < 0 || length > in_.bytesAvailable()) {
            ok_ = false;
            return {};
        }
        QByteArray out(length, Qt::Uninitialized);
        if (!take(out.data(), length))
            return {};
        return out;
    }

    // Bytes the code page leaves undefined are not something the Windows
    // program writes (a Windows-1252 character, say).
    static bool definedInCodePage(const QByteArray &bytes)
    {
        for (const char c : bytes) {
            const auto b = quint8(c);
            if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
                return false;
        }
        return true;
    }

private:
    bool take(char *out, qint64 size)
    {
        if (!ok_)
            return false;
        if (size > 0 && in_.read(out, size) != size) {
            ok_ = false;
            return false;
        }
        return true;
    }

    QIODevice &in_;
    bool ok_ = true;
};

} // namespace

namespace AlarmFile {

QByteArray encode(const WarningList &list)
{
    QByteArray out;
    const qint32 headerLength = qint32(std::strlen(kHeader));
    appendInt32(out, headerLength);
    out.append(kHeader, headerLength);
    appendInt32(out, qint32(list.size()));
    for (const WarningRecord &w : list) {
        char bytes[8];
        quint64 bits;
        std::memcpy(&bits, &w.LastSeen, sizeof bits);
        qToLittleEndian(bits, bytes);
        out.append(bytes, 8);
        appendText(out, w.Identifier);
        appendText(out, w.Note);
    }
    return out;
}

Contents read(QIODevice &in)
{
    Contents contents;
    Reader r(in);
    const QByteArray header = r.bytes();
    const qint32 stated = r.int32();
    // A negative count is a damaged file like any other: nothing is read, and
    // the count stays 0 so that nobody takes it for what the file holds.
    if (!r.ok() || header != kHeader || stated < 0)
        return contents;
    contents.readable = true;
    contents.count = stated;
    for (qint32 i = 0; i < contents.count; ++i) {
        WarningRecord w;
        w.LastSeen = r.float64();
        const QByteArray identifier = r.bytes();
        const QByteArray note = r.bytes();
        if (!r.ok()) {
            contents.cut = true;
            break;
        }
        if (!Reader::definedInCodePage(identifier)) {
            ++contents.lostWarnings;
            continue;
        }
        w.Identifier = Windows1250::decode(identifier);
        if (Reader::definedInCodePage(note)) {
            w.Note = Windows1250::decode(note);
        } else {
            ++contents.lostFields;
        }
        if (!IsDayCountInRange(w.LastSeen)) {
            w.LastSeen = 0;
            ++contents.lostFields;
        }
        contents.list.append(w);
    }
    return contents;
}

} // namespace AlarmFile

bool IsDayCountInRange(double days)
{
    // 1 January 100 to the last moment of 31 December 9999; false for NaN too.
    return days >= -657434.0 && days < 2958466.0;
}

QDateTime DayCountToDateTime(double days)
{
    if (!IsDayCountInRange(days))
        return {};
    // Before day zero the whole part counts back and the fraction is still the
    // time of day: -1.25 is 29 December 1899, 06:00.
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    QDate date = kDayZero.addDays(qint64(whole));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double DateTimeToDayCount(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const qint64 days = kDayZero.daysTo(dateTime.date());
    // Whole seconds, as the Windows program's clock gives them.
    const double fraction = double(dateTime.time().msecsSinceStartOfDay() / 1000) / 86400.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}
