#include "support/scripted_prompter.h"

Prompter::Answer ScriptedPrompter::message(const QString &text, Buttons buttons, Icon icon, Answer defaultButton)
{
    prompts.push_back({"message", text, buttons, icon, defaultButton});
    if (!answers_.empty()) {
        auto next = answers_.front();
        answers_.pop_front();
        if (auto *a = std::get_if<Answer>(&next))
            return *a;
    }
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString> ScriptedPrompter::input(const QString &prompt, const QString &defaultText)
{
    prompts.push_back({"input", prompt});
    Q_UNUSED(defaultText);
    if (!answers_.empty()) {
        auto next = answers_.front();
        answers_.pop_front();
        if (auto *s = std::get_if<QString>(&next))
            return *s;
    }
    return std::nullopt;
}

QString ScriptedPrompter::openFile(const QString &initialName, const QString &filter)
{
    Q_UNUSED(filter);
    prompts.push_back({"open", initialName});
    if (!answers_.empty()) {
        auto next = answers_.front();
        answers_.pop_front();
        if (auto *s = std::get_if<QString>(&next))
            return *s;
    }
    return {};
}

QString ScriptedPrompter::saveFile(const QString &initialName, const QString &filter)
{
    Q_UNUSED(filter);
    prompts.push_back({"save", initialName});
    if (!answers_.empty()) {
        auto next = answers_.front();
        answers_.pop_front();
        if (auto *s = std::get_if<QString>(&next))
            return *s;
    }
    return {};
}

QStringList ScriptedPrompter::messageTexts() const
{
    QStringList out;
    for (const auto &p : prompts)
        if (p.kind == "message")
            out << p.text;
    return out;
}
