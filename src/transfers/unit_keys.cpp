#include "transfers/unit_keys.h"

#include "texts/load_text.h"
#include "transfers/downloaded_key.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool ThreeDigits(QStringView text)
{
    if (text.size() != 3)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

int UnitKeysTransfer::CompleteKeyLines(const QString &captured)
{
    // A count line of 3 + 2 characters, then 16 + 2 per key.
    return captured.size() < 5 ? 0 : int((captured.size() - 5) / 18);
}

std::optional<int> UnitKeysTransfer::AnnouncedCount(const QString &captured)
{
    if (captured.indexOf(kLineEnd) != 3 || !ThreeDigits(QStringView(captured).left(3)))
        return std::nullopt;
    return captured.left(3).toInt();
}

QStringList UnitKeysTransfer::ListedKeys(const QString &captured, int lines)
{
    QStringList keys;
    qsizetype start = 5;
    for (int i = 0; i < lines; ++i) {
        const qsizetype end = captured.indexOf(kLineEnd, start);
        if (end < 0)
            break;
        const QStringView line = QStringView(captured).mid(start, end - start);
        if (IsIdentifierText(line))
            keys << line.toString();
        start = end + 2;
    }
    return keys;
}

std::optional<UnitKeysTransfer::Reply> UnitKeysTransfer::ReadUnitKeys()
{
    link().CaptureBuffer.clear();
    link().CaptureOn = true;
    ui().setLog(LoadText(2401));
    SendCommand(QStringLiteral("P"));

    const QString &captured = link().CaptureBuffer;
    if (!WaitUntil(1.0f, [&captured] { return captured.contains(kLineEnd); }))
        return std::nullopt;
    const std::optional<int> count = AnnouncedCount(captured);
    if (!count)
        return std::nullopt;
    const QString countText = captured.left(3);
    Reply reply;
    reply.announced = *count;
    ui().setLabel(QStringLiteral("lblPocetKlucov"), LoadText(2403) + QLatin1Char('=') + countText);

    // The keys follow at the unit's pace; two seconds without a new line ends the wait.
    int lines = CompleteKeyLines(captured);
    int last = lines;
    Deadline d = MakeDeadline(2.0f);
    while (lines != reply.announced && !DeadlinePassed(d)) {
        KeepAlive();
        lines = CompleteKeyLines(captured);
        if (lines > last) {
            last = lines;
            d = MakeDeadline(2.0f);
        }
        ui().setLog(LoadText(2404) + QLatin1Char('=') + QString::number(lines));
    }
    // A unit that sends more lines than it announced sends them right after
    // the others: a few characters' time of silence tells there are none.
    if (lines == reply.announced) {
        LineQuietFor(kTailQuietSeconds, 2.0f);
        lines = CompleteKeyLines(captured);
    }
    reply.lines = lines;
    return reply;
}
