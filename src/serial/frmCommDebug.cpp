#include "serial/frmCommDebug.h"

#include "serial/debug_text.h"
#include "serial/receive_dispatcher.h"
#include "texts/load_text.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

frmCommDebug::frmCommDebug(ReceiveDispatcher &link, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      link_(link), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("frmCommDebug"));
    setWindowTitle(LoadText(1500));
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);

    txtDebug_ = new QPlainTextEdit(this);
    txtDebug_->setObjectName(QStringLiteral("txtDebug"));
    txtDebug_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtDebug_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDebug_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setBold(true);
    txtDebug_->setFont(f);
    QPalette p = txtDebug_->palette();
    p.setColor(QPalette::Base, Qt::white);
    txtDebug_->setPalette(p);
    txtDebug_->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtDebug_);
    resize(480, 320);

    link_.onReceivedText = [this](const QString &text) {
        if (isVisible())
            VlozText(text);
    };
    link_.onSentText = link_.onReceivedText;
}

frmCommDebug::~frmCommDebug()
{
    link_.onReceivedText = nullptr;
    link_.onSentText = nullptr;
}

void frmCommDebug::closeEvent(QCloseEvent *event)
{
    // Closing unloads the window: the next D opens it empty, at the top left.
    txtDebug_->clear();
    placed_ = false;
    QWidget::closeEvent(event);
}

void frmCommDebug::showOrRaise()
{
    if (!placed_) {
        placed_ = true;
        if (QScreen *s = QGuiApplication::primaryScreen())
            move(s->geometry().topLeft());
    }
    show();
    raise();
    activateWindow();
}

void frmCommDebug::VlozText(const QString &text)
{
    QTextDocument *doc = txtDebug_->document();
    // The document keeps each line break as one character (and a final
    // paragraph mark that is not part of the text); the box's text holds it as
    // CR LF, two characters, and that is what its limit counts.
    const qsizetype lineBreaks = doc->blockCount() - 1;
    const DebugTextEdit edit = MakeDebugTextEdit(doc->characterCount() - 1 + lineBreaks, text);

    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    if (edit.dropFromStart > 0) {
        // The position in the document after the first dropFromStart characters of the text.
        const QString plain = doc->toPlainText();
        qsizetype position = 0;
        for (qsizetype counted = 0; position < plain.size() && counted < edit.dropFromStart; ++position)
            counted += plain[position] == u'\n' ? 2 : 1;
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(position), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.movePosition(QTextCursor::End);
    if (edit.replaceAtEnd > 0)
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(edit.replaceAtEnd));
    QString insert = edit.insert;
    insert.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(insert);
    cursor.endEditBlock();
    txtDebug_->setTextCursor(cursor);
    txtDebug_->ensureCursorVisible();
}

bool frmCommDebug::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtDebug_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            keyPressEvent(key);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            link_.SendRaw(QStringLiteral("\r\n"));
            return true;
        }
        const QString text = key->text();
        // Printable characters go to the line, not into the box; control keys
        // (backspace, Ctrl combinations) keep their usual meaning in the box.
        if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127 &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            link_.SendRaw(text);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmCommDebug::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && mainWindow_) {
        // Esc goes back to the main window; this one stays open.
        mainWindow_->raise();
        mainWindow_->activateWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}
