/*
 * Each prompt method first records a Prompt, then takes at most one entry from the front of the
 * script. An entry of the wrong kind is still used up, so a script must follow the order of the
 * prompts. Messages use Answer entries, while input boxes and file dialogs share Text entries
 * through nextText.
 */
#include "support/scripted_prompter.h"

Prompter::Answer ScriptedPrompter::message(const QString &text, Buttons buttons, Icon icon, Answer defaultButton)
{
    Prompt p;
    p.kind = "message";
    p.text = text;
    p.buttons = buttons;
    p.icon = icon;
    p.defaultButton = defaultButton;
    prompts.push_back(p);
    if (!answers_.empty()) {
        const Scripted next = answers_.front();
        answers_.pop_front();
        if (next.kind == Scripted::Kind::Answer)
            return next.answer;
    }
    // With no usable entry, an Ok-only message returns Ok and any other set of buttons returns
    // Cancel.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString> ScriptedPrompter::nextText()
{
    if (answers_.empty())
        return std::nullopt;
    const Scripted next = answers_.front();
    answers_.pop_front();
    if (next.kind == Scripted::Kind::Text)
        return next.text;
    // A Cancel entry, or an Answer entry met here, gives no text, which openFile and saveFile turn
    // into an empty path.
    return std::nullopt;
}

std::optional<QString> ScriptedPrompter::input(const QString &prompt, const QString &defaultText)
{
    Prompt p;
    p.kind = "input";
    p.text = prompt;
    p.defaultText = defaultText;
    prompts.push_back(p);
    return nextText();
}

QString ScriptedPrompter::openFile(const QString &initialName, const QString &filter)
{
    Prompt p;
    p.kind = "open";
    p.text = initialName;
    p.filter = filter;
    prompts.push_back(p);
    return nextText().value_or(QString());
}

QString ScriptedPrompter::saveFile(const QString &initialName, const QString &filter)
{
    Prompt p;
    p.kind = "save";
    p.text = initialName;
    p.filter = filter;
    prompts.push_back(p);
    return nextText().value_or(QString());
}

QStringList ScriptedPrompter::messageTexts() const
{
    QStringList out;
    for (const auto &p : prompts)
        if (p.kind == "message")
            out << p.text;
    return out;
}
