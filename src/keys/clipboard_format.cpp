#include "keys/clipboard_format.h"

#include "core/prompter.h"
#include "texts/load_text.h"

#include <QHash>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

} // namespace

QString ClipboardHeader()
{
    return QStringLiteral("Klúče v schránke");
}

QString FormatClipboardKeys(const QVector<KeyRecord> &keys)
{
    QString text = ClipboardHeader() + kLineEnd;
    for (const KeyRecord &key : keys) {
        text += FixedIdentifier(key.Identifier) + kLineEnd;
        text += key.Owner + kLineEnd;
        text += key.Note + kLineEnd;
        text += (key.VotingRight ? QStringLiteral("True") : QStringLiteral("False")) + kLineEnd;
    }
    return text;
}

std::optional<bool> ParseVotingRight(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value != 0.0;
}

ClipboardKeys ParseClipboardKeys(const QString &text)
{
    ClipboardKeys result;
    const QString header = ClipboardHeader() + kLineEnd;
    if (!text.startsWith(header))
        return result;

    qsizetype pos = header.size();
    // Reads up to the next CR LF; false when the line has none.
    auto readLine = [&](QString &line) {
        const qsizetype end = text.indexOf(kLineEnd, pos);
        if (end < 0)
            return false;
        line = text.mid(pos, end - pos);
        pos = end + kLineEnd.size();
        return true;
    };

    // Anything left after the last complete key must be another key: a stray
    // character at the end is a line without its CR LF, not something to skip.
    while (pos < text.size()) {
        QString identifier, owner, note, voting;
        if (!readLine(identifier) || !readLine(owner) || !readLine(note) || !readLine(voting))
            return result;
        const std::optional<bool> votingRight = ParseVotingRight(voting);
        if (!votingRight)
            return result;
        KeyRecord key;
        key.Identifier = FixedIdentifier(identifier);
        key.Owner = owner;
        key.Note = note;
        key.VotingRight = *votingRight;
        result.keys.append(key);
    }
    result.wellFormed = true;
    return result;
}

std::optional<KeyList> PasteClipboardKeys(const KeyList &keys, const std::optional<QString> &clipboardText,
                                          Prompter &prompter, const std::function<void(bool)> &busy)
{
    auto setBusy = [&](bool on) {
        if (busy)
            busy(on);
    };
    const ClipboardKeys parsed = clipboardText ? ParseClipboardKeys(*clipboardText) : ClipboardKeys{};
    const bool noHeader = !clipboardText || !clipboardText->startsWith(ClipboardHeader() + kLineEnd);
    if (noHeader) {
        setBusy(false);
        prompter.message(LoadText(1187), Prompter::Buttons::Ok);
        return std::nullopt;
    }

    KeyList working = keys;
    QHash<QString, int> identifiers; // identifier -> position in `working`
    identifiers.reserve(working.size() + parsed.keys.size());
    for (int i = 1; i < working.size(); ++i)
        identifiers.insert(working[i].Identifier, i); // the last one wins; any one will do

    // The keys read before a malformed part are asked about first, as if the
    // text were read key by key; the malformed part then drops everything.
    for (const KeyRecord &key : parsed.keys) {
        const auto existing = identifiers.constFind(key.Identifier);
        if (existing != identifiers.constEnd()) {
            setBusy(false);
            const QString question = LoadText(1186) + u' ' + key.Identifier + u'\n' + key.Owner + u'\n' +
                                     working[*existing].Owner + u'\n' + LoadText(101);
            const Prompter::Answer answer =
                prompter.message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::None, Prompter::Answer::Yes);
            if (answer != Prompter::Answer::Yes)
                return std::nullopt;
            setBusy(true);
            continue;
        }
        working.append(key);
        identifiers.insert(key.Identifier, int(working.size()) - 1);
    }
    if (!parsed.wellFormed) {
        setBusy(false);
        prompter.message(LoadText(1187), Prompter::Buttons::Ok);
        return std::nullopt;
    }
    return working;
}
