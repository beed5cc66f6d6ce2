#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Everything the logic asks the operator goes through a Prompter, so that the
// program shows real dialogs and the tests answer from a script.
class Prompter {
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompter() = default;

    // A message box with the application's title.
    virtual Answer message(const QString &text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                           Answer defaultButton = Answer::Ok) = 0;
    // An input box; no value when the operator cancels.
    virtual std::optional<QString> input(const QString &prompt, const QString &defaultText) = 0;
    // An input box with a title of its own instead of the application's.
    virtual std::optional<QString> inputWithTitle(const QString &title, const QString &prompt,
                                                  const QString &defaultText)
    {
        (void)title;
        return input(prompt, defaultText);
    }
    // File dialogs; an empty text when cancelled. The filter is Qt's "Description (*.a *.b);;..." form.
    virtual QString openFile(const QString &initialName, const QString &filter) = 0;
    virtual QString saveFile(const QString &initialName, const QString &filter) = 0;
    // A save dialog offering several filters; *chosen is the index of the
    // filter shown first and, once a file is chosen, the one the operator left
    // selected.
    virtual QString saveFileChoosing(const QString &initialName, const QStringList &filters, int *chosen)
    {
        (void)chosen;
        return saveFile(initialName, filters.join(QStringLiteral(";;")));
    }

    // The system bell.
    virtual void beep() {}
};
