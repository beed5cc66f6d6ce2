#pragma once

#include <QString>
#include <optional>

class Prompter;

// A key identifier as people type or paste it: "01-A2-..." or "01 a2 ..."
// and "01:A2:..." are common ways of writing it. Blanks, dashes and colons
// are dropped and letters made capitals.
QString NormalizeTypedIdentifier(const QString &typed);

// What an identifier box keeps of what is typed or pasted into it. The blanks
// before it go first, then whatever follows the 16th digit, so that a pasted
// " 01A2... " or "01-A2-..." stays whole while the box still holds no more
// than one identifier. cursor, when given, moves with the text.
QString FitTypedIdentifier(const QString &typed, int *cursor = nullptr);

// The number engraved on a key's case is usually printed with the bytes in
// the other order (check byte first, family code last). When `identifier`
// fails the check and its byte-reversed form passes, that form.
std::optional<QString> EngravedIdentifierReading(const QString &identifier);

// Checks a typed identifier for a key dialog: normalizes it; when it fails
// but reads as an engraved number, asks whether to use the reversed form;
// otherwise shows the usual reason. Returns the identifier to use, or nothing
// when it must be corrected.
std::optional<QString> AcceptTypedIdentifier(const QString &typed, Prompter *prompter);
