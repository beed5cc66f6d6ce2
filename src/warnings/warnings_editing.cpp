/*
 * Carries out the warnings dialog's editing actions on a Warnings object, asking every question
 * through the Prompter and saving right after each change. Delete and change take list lines as
 * listLines writes them, identifier first, and recover the record through IdentifierOfLine and the
 * case-blind find. Setting warnings from the key list instead matches whole key-list lines against
 * KeyLine. Each function returns what the caller needs to update its display: the added
 * identifier, whether anything was removed, the changed line, or a count.
 */
#include "warnings/warnings_editing.h"

#include "core/prompter.h"
#include "storage/date_formats.h"
#include "storage/key_identifier.h"
#include "storage/typed_identifier.h"
#include "texts/load_text.h"

namespace {

// A list line begins with the warning's identifier.
QString IdentifierOfLine(const QString &line)
{
    // Relies on identifiers being 16 characters long; a shorter line yields the whole line.
    return line.left(16).toUpper();
}

QString Quoted(const QString &text)
{
    return '"' + text + '"';
}

} // namespace

QString AddWarning(Warnings &warnings, Prompter &prompter, const QDateTime &now)
{
    QString previous;
    QString identifier;
    // Asks again until an identifier is accepted and not yet warned, or the answer is empty.
    for (;;) {
        const std::optional<QString> answer = prompter.input(LoadText(3206), previous);
        // A cancelled prompt gives no value and so an empty identifier, which ends without adding.
        identifier = answer.value_or(QString()).trimmed();
        if (identifier.isEmpty())
            return {};
        // The rejected text is offered again at the next prompt so it can be corrected rather than
        // retyped.
        previous = identifier;
        // Separators are dropped, and a number read off the key's case is
        // offered in the order the key reports it.
        const std::optional<QString> accepted = AcceptTypedIdentifier(identifier, &prompter);
        // A refused identifier just repeats the question.
        if (!accepted)
            continue;
        identifier = *accepted;
        const int existing = warnings.find(identifier);
        if (existing < 0)
            break;
        // A duplicate shows the existing warning's note and asks for another identifier.
        prompter.message(LoadText(3207) + ' ' + Quoted(identifier) + ".\r\n(" + warnings.list[existing].Note + ')');
    }

    // The note is kept as typed; cancelling gives a warning without a note.
    const QString note =
        prompter
            .input(LoadText(3209) + ' ' + Quoted(identifier), LoadText(3208) + ' ' + DateFormats::formatGeneral(now))
            .value_or(QString());
    // add stores the identifier in upper case and marks the warning never seen.
    warnings.add(identifier, note);
    warnings.SaveWarnings();
    return identifier;
}

bool DeleteWarnings(Warnings &warnings, Prompter &prompter, const QStringList &selectedLines)
{
    if (selectedLines.isEmpty()) {
        prompter.message(LoadText(3210));
        return false;
    }
    for (const QString &line : selectedLines) {
        // Lines whose warning is already gone are skipped, and a warning selected twice is removed
        // only once.
        const int i = warnings.find(IdentifierOfLine(line));
        if (i >= 0)
            warnings.list.removeAt(i);
    }
    warnings.SaveWarnings();
    return true;
}

QString ChangeWarningNote(Warnings &warnings, Prompter &prompter, const QStringList &selectedLines)
{
    // No selection and several selected lines both get the same message.
    if (selectedLines.size() != 1) {
        prompter.message(LoadText(3210));
        return {};
    }
    const int i = warnings.find(IdentifierOfLine(selectedLines.first()));
    if (i < 0)
        return {};
    const QString identifier = warnings.list[i].Identifier;
    const QString note =
        prompter.input(LoadText(3212) + ' ' + Quoted(identifier), warnings.list[i].Note).value_or(QString()).trimmed();
    // An empty or cancelled answer leaves the old note and saves nothing; unlike a new note, this
    // one is trimmed.
    if (note.isEmpty())
        return {};
    warnings.list[i].Note = note;
    warnings.SaveWarnings();
    // The same form listLines gives: identifier, blank, note.
    return identifier + ' ' + note;
}

int SetWarningsForKeys(Warnings &warnings, Prompter &prompter, const KeyList &keys, const QStringList &selectedLines)
{
    if (selectedLines.isEmpty()) {
        prompter.message(LoadText(1171));
        return 0;
    }
    // Only an explicit Yes goes on; No and Cancel both add nothing.
    if (prompter.message(LoadText(1172), Prompter::Buttons::YesNoCancel, Prompter::Icon::Question,
                         Prompter::Answer::Yes) != Prompter::Answer::Yes)
        return 0;
    int added = 0;
    for (const QString &line : selectedLines) {
        // Index 0 is never matched; every later key whose line equals the selected one is checked.
        for (int k = 1; k < keys.size(); ++k) {
            if (KeyLine(keys[k]) != line)
                continue;
            const QString identifier = keys[k].Identifier.toUpper();
            // A key already warned, or a second key with the same identifier in this run, is
            // skipped, since add puts the first into the list at once.
            if (warnings.find(identifier) >= 0)
                continue;
            warnings.add(identifier, ComposeWarningNote(keys[k]));
            ++added;
        }
    }
    // Saved once at the end, and not at all when nothing was added.
    if (added > 0)
        warnings.SaveWarnings();
    return added;
}
