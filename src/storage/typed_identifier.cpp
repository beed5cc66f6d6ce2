/*
 * Cleans up and checks key identifiers that people type or paste. NormalizeTypedIdentifier drops
 * separators and capitalizes. AcceptTypedIdentifier checks that result and, when it fails, offers
 * the byte-reversed engraved reading before showing the usual reason. FitTypedIdentifier trims
 * what an entry box keeps.
 */
#include "storage/typed_identifier.h"

#include "core/prompter.h"
#include "storage/key_identifier.h"
#include "texts/load_text.h"

#include <algorithm>

namespace {

bool isSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u':';
}

} // namespace

QString NormalizeTypedIdentifier(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        if (isSeparator(c))
            continue;
        out += c;
    }
    return out.toUpper();
}

QString FitTypedIdentifier(const QString &typed, int *cursor)
{
    // Digit groups may be parted by a blank, a dash or a colon each; more than
    // that is not an identifier any more.
    constexpr qsizetype kMaxLength = 40;
    // Leading blanks are skipped, and lead is later taken off the cursor as well.
    qsizetype lead = 0;
    while (lead < typed.size() && typed[lead].isSpace())
        ++lead;
    qsizetype end = lead;
    int digits = 0;
    // Stops right after the 16th non-separator character or after 40 characters in all, so
    // separators after the 16th digit are dropped too.
    while (end < typed.size() && digits < 16 && end - lead < kMaxLength) {
        if (!isSeparator(typed[end]))
            ++digits;
        ++end;
    }
    if (cursor)
        *cursor = int(std::clamp<qsizetype>(*cursor - lead, 0, end - lead));
    return typed.mid(lead, end - lead);
}

std::optional<QString> EngravedIdentifierReading(const QString &identifier)
{
    if (identifier.size() != 16 || CheckKeyIdentifier(identifier, false, nullptr))
        return std::nullopt;
    QString reversed;
    reversed.reserve(16);
    // Takes the two-character pairs from last to first: "0123456789ABCDEF" becomes
    // "EFCDAB8967452301".
    for (int i = 14; i >= 0; i -= 2)
        reversed += identifier.mid(i, 2);
    if (!CheckKeyIdentifier(reversed, false, nullptr))
        return std::nullopt;
    return reversed.toUpper();
}

std::optional<QString> AcceptTypedIdentifier(const QString &typed, Prompter *prompter)
{
    const QString identifier = NormalizeTypedIdentifier(typed);
    if (CheckKeyIdentifier(identifier, false, nullptr))
        return identifier;
    if (const auto engraved = EngravedIdentifierReading(identifier)) {
        // No, Cancel or a missing prompter all give nothing; only Yes takes the reversed form.
        if (prompter && prompter->message(LoadText(3820).arg(*engraved), Prompter::Buttons::YesNoCancel,
                                          Prompter::Icon::Question, Prompter::Answer::Yes) == Prompter::Answer::Yes)
            return engraved;
        return std::nullopt;
    }
    CheckKeyIdentifier(identifier, true, prompter);
    return std::nullopt;
}
