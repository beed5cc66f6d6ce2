#pragma once

#include "storage/lock_file.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class Prompter;

// Keys travel between locks through the clipboard as plain text: a header
// line, then four lines per key (identifier, owner, note, voting right), every
// line ended by CR LF. Ordinal number, floor and apartment are not carried.

// The first line that marks the text as ours; compared exactly on paste.
QString ClipboardHeader();

QString FormatClipboardKeys(const QVector<KeyRecord> &keys);

// "True"/"False" in any case, or a number (non-zero is true); none otherwise.
std::optional<bool> ParseVotingRight(const QString &text);

// The keys read from a clipboard text. Reading stops at the first thing that
// is not in the format (no header, a line without CR LF, a voting right that is
// not a Boolean): `keys` then holds the keys complete before it and
// `wellFormed` is false.
struct ClipboardKeys {
    QVector<KeyRecord> keys;
    bool wellFormed = false;
};
ClipboardKeys ParseClipboardKeys(const QString &text);

// Paste: the keys of the clipboard text appended to a copy of `keys`. A key
// whose identifier is already there (on the lock or pasted before it) is
// skipped when the operator answers Yes to the duplicate question; any other
// answer abandons the paste. A malformed text shows text 1187. Returns the new
// list, or none when nothing may change. `busy` switches the busy pointer off
// around the questions and on again after them.
std::optional<KeyList> PasteClipboardKeys(const KeyList &keys, const std::optional<QString> &clipboardText,
                                          Prompter &prompter, const std::function<void(bool)> &busy = {});
