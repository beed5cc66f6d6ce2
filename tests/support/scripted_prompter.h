#pragma once

#include "core/prompter.h"

#include <QString>
#include <QStringList>
#include <deque>

// Answers prompts from a script and records every prompt, so a test can assert
// the exact text the operator would have seen. A prompt with no scripted answer
// left gets Cancel (or no input / no file) and is still recorded.
class ScriptedPrompter : public Prompter {
public:
    struct Prompt {
        QString kind; // "message", "input", "open", "save"
        QString text;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        Answer defaultButton = Answer::Ok;
        QString defaultText; // an input box's default answer
        QString filter;      // a file dialog's filter
    };

    void answer(Answer a) { answers_.push_back({Scripted::Kind::Answer, a, {}}); }
    void answerInput(const QString &text) { answers_.push_back({Scripted::Kind::Text, Answer::Ok, text}); }
    void answerInputCancel() { answers_.push_back({Scripted::Kind::Cancel, Answer::Cancel, {}}); }
    void answerFile(const QString &path) { answers_.push_back({Scripted::Kind::Text, Answer::Ok, path}); }

    Answer message(const QString &text, Buttons buttons, Icon icon, Answer defaultButton) override;
    std::optional<QString> input(const QString &prompt, const QString &defaultText) override;
    QString openFile(const QString &initialName, const QString &filter) override;
    QString saveFile(const QString &initialName, const QString &filter) override;
    void beep() override { ++beeps; }

    std::vector<Prompt> prompts;
    int beeps = 0;
    QStringList messageTexts() const;
    bool scriptUsedUp() const { return answers_.empty(); }

private:
    struct Scripted {
        enum class Kind { Answer, Text, Cancel };
        Kind kind;
        Prompter::Answer answer;
        QString text;
    };
    std::optional<QString> nextText();
    std::deque<Scripted> answers_;
};
