// Keys on the clipboard: a well-formed text read, written and read again
// gives the same keys.
#include "fuzz_target.h"
#include "keys/clipboard_format.h"

ZOR_FUZZ_TARGET(clipboard)
{
    const ClipboardKeys first = ParseClipboardKeys(QString::fromUtf8(FuzzBytes(data, size)));
    if (!first.wellFormed)
        return;
    const ClipboardKeys again = ParseClipboardKeys(FormatClipboardKeys(first.keys));
    FUZZ_CHECK(again.wellFormed);
    FUZZ_CHECK(again.keys.size() == first.keys.size());
    for (qsizetype i = 0; i < first.keys.size(); ++i) {
        FUZZ_CHECK(again.keys[i].Identifier == first.keys[i].Identifier);
        FUZZ_CHECK(again.keys[i].Owner == first.keys[i].Owner);
        FUZZ_CHECK(again.keys[i].Note == first.keys[i].Note);
        FUZZ_CHECK(again.keys[i].VotingRight == first.keys[i].VotingRight);
    }
}
