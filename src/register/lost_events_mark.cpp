/*
 * Recognises the lost-events line in either language. The texts are split at their %1 and %2
 * placeholders into head, middle and tail byte patterns in Windows-1250. An event matches when it
 * starts with the head, ends with the tail and holds the middle somewhere between them. Both
 * patterns are built once, on the first call.
 */
#include "register/lost_events_mark.h"

#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QByteArray>

#include <array>

namespace {

constexpr int kLostEventsText = 3855;

// The text cut at its two moments: "@ " and what comes
// before the first, what stands between them, and what follows the second.
struct MarkPattern {
    QByteArray head;
    QByteArray middle;
    QByteArray tail;

    bool matches(QByteArrayView event) const
    {
        // The length check keeps the slice below from getting a negative length.
        if (event.size() < head.size() + middle.size() + tail.size() || !event.startsWith(head) ||
            !event.endsWith(tail))
            return false;
        const QByteArrayView between = event.sliced(head.size(), event.size() - head.size() - tail.size());
        return between.indexOf(middle) >= 0;
    }
};

MarkPattern Pattern(std::span<const TextEntry> table)
{
    const QString text = LookUpText(table, kLostEventsText);
    const qsizetype first = text.indexOf(QLatin1String("%1"));
    const qsizetype second = text.indexOf(QLatin1String("%2"));
    // A text without both placeholders in order gives an empty pattern. Its empty head makes
    // IsLostEventsMark skip it, since a built head always holds "@ ".
    if (first < 0 || second < first)
        return {};
    return {Windows1250::encode(QStringLiteral("@ ") + text.left(first)),
            Windows1250::encode(text.mid(first + 2, second - first - 2)), Windows1250::encode(text.mid(second + 2))};
}

} // namespace

bool IsLostEventsMark(QByteArrayView event)
{
    static const std::array<MarkPattern, 2> patterns = {Pattern(EnglishTextTable()), Pattern(SlovakTextTable())};
    for (const MarkPattern &pattern : patterns)
        if (!pattern.head.isEmpty() && pattern.matches(event))
            return true;
    return false;
}
