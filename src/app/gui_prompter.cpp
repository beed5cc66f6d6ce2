#include "app/gui_prompter.h"

#include "app/startup.h"
#include "storage/gui_window_placement.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

QWidget *GuiPrompter::parent() const
{
    if (QWidget *window = windows_.current())
        return window;
    return fallbackParent_.data();
}

Prompter::Answer GuiPrompter::message(const QString &text, Buttons buttons, Icon icon, Answer defaultButton)
{
    QMessageBox box(parent());
    // A message at start-up belongs to the splash window, which stays above
    // every other window: the message must stay above it, or start-up looks hung.
    if (box.parentWidget() && box.parentWidget()->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(ApplicationTitle());
    // Names in a message are the user's: shown as typed, never as markup, and
    // wrapped even when they have no blanks, so the whole text stays visible.
    box.setTextFormat(Qt::PlainText);
    box.setText(WrapAnywhere(QString(text).replace("\r\n", "\n")));
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    const auto toStandard = [](Answer a) {
        switch (a) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        }
        return QMessageBox::Ok;
    };
    if (QAbstractButton *b = box.button(toStandard(defaultButton)))
        box.setDefaultButton(qobject_cast<QPushButton *>(b));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> GuiPrompter::input(const QString &prompt, const QString &defaultText)
{
    return inputWithTitle(ApplicationTitle(), prompt, defaultText);
}

std::optional<QString> GuiPrompter::inputWithTitle(const QString &title, const QString &prompt,
                                                   const QString &defaultText)
{
    QInputDialog dialog(parent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(WrapAnywhere(QString(prompt).replace("\r\n", "\n")));
    dialog.setTextValue(defaultText);
    // Long prompts wrap instead of stretching the box across the screen.
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setMinimumWidth(440);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString GuiPrompter::openFile(const QString &initialName, const QString &filter)
{
    // A name with a wildcard ("Office 12*.az") lists only the files it
    // matches: the dialog takes it as its first filter, before the caller's.
    // A filter cannot hold blanks or letters beyond ASCII, so "?" stands for
    // them; the name itself is the filter's description.
    const qsizetype slash = initialName.lastIndexOf(u'/');
    const QString name = initialName.mid(slash + 1);
    if (!name.contains(u'*') && !name.contains(u'?'))
        return QFileDialog::getOpenFileName(parent(), ApplicationTitle(), initialName, filter);
    QString pattern;
    for (QChar c : name) {
        const bool plain = (c.unicode() < 0x80 && c.isLetterOrNumber()) || QStringLiteral("*?._-").contains(c);
        pattern += plain ? c : QChar(u'?');
    }
    const QString folder = slash < 0 ? QString() : initialName.left(slash + 1);
    return QFileDialog::getOpenFileName(parent(), ApplicationTitle(), folder,
                                        name + QStringLiteral(" (") + pattern + QStringLiteral(");;") + filter);
}

QString GuiPrompter::saveFile(const QString &initialName, const QString &filter)
{
    // Qt's save dialog asks before overwriting an existing file.
    return QFileDialog::getSaveFileName(parent(), ApplicationTitle(), initialName, filter);
}

QString GuiPrompter::saveFileChoosing(const QString &initialName, const QStringList &filters, int *chosen)
{
    QString selected = filters.value(*chosen);
    const QString path = QFileDialog::getSaveFileName(parent(), ApplicationTitle(), initialName,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (!path.isEmpty() && filters.contains(selected))
        *chosen = int(filters.indexOf(selected));
    return path;
}

void GuiPrompter::beep()
{
    if (sound_) {
        sound_->bell();
        return;
    }
    QApplication::beep();
}
