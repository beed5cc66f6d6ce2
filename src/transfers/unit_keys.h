#pragma once

#include "transfers/unit_name.h"

#include <QStringList>
#include <optional>

// "@P": the connected unit lists its keys, a count line of three digits and
// then one line of 16 characters per key. Read the same way by the key
// download, which stores them, and by the comparison, which only looks.
class UnitKeysTransfer : public UnitNamingTransfer {
public:
    using UnitNamingTransfer::UnitNamingTransfer;

    // Complete key lines in a captured reply so far.
    static int CompleteKeyLines(const QString &captured);
    // The count of keys the reply announces on its first line: three digits
    // and CR LF. No value when the line is not that.
    static std::optional<int> AnnouncedCount(const QString &captured);

    // The identifiers among the first `lines` key lines of a reply; a line
    // that is not 16 hexadecimal characters is skipped, so fewer than `lines`
    // come back when any was spoilt.
    static QStringList ListedKeys(const QString &captured, int lines);

    // Silence after the announced lines that shows no further line follows.
    static constexpr float kTailQuietSeconds = 0.01f;

protected:
    struct Reply {
        int announced = 0; // the count line
        int lines = 0;     // complete key lines that came before the unit fell silent
    };
    // Sends "@P", shows the count in lblPocetKlucov and waits for the key
    // lines until all have come or two seconds pass without a new one. No
    // value when no count line came; the reply stays in CaptureBuffer.
    std::optional<Reply> ReadUnitKeys();
};
