#pragma once

#include "app/gui_window_history.h"
#include "core/prompter.h"
#include "core/sound.h"

#include <QPointer>
#include <QWidget>

// Real message boxes, input boxes and file dialogs with the application's title.
class GuiPrompter : public Prompter {
public:
    // Dialogs are owned by the window the user works in (the active one, or
    // the one last active that is still shown), or by this one otherwise.
    void setFallbackParent(QWidget *parent) { fallbackParent_ = parent; }
    // The bell rings through the program's sound player when it has one.
    void setSound(Sound *sound) { sound_ = sound; }

    Answer message(const QString &text, Buttons buttons, Icon icon, Answer defaultButton) override;
    std::optional<QString> input(const QString &prompt, const QString &defaultText) override;
    std::optional<QString> inputWithTitle(const QString &title, const QString &prompt,
                                          const QString &defaultText) override;
    QString openFile(const QString &initialName, const QString &filter) override;
    QString saveFile(const QString &initialName, const QString &filter) override;
    QString saveFileChoosing(const QString &initialName, const QStringList &filters, int *chosen) override;
    void beep() override;

private:
    QWidget *parent() const;
    QPointer<QWidget> fallbackParent_;
    WindowHistory windows_;
    Sound *sound_ = nullptr;
};
