/*
 * Keeps dialogs and labels within the screen: a dialog is sized and centred now and again after
 * the event loop turns, and long user text is either cut to a width or given break points.
 */
#include "storage/gui_window_placement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

void centre(QWidget *dialog, QScreen *screen)
{
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is known once the window is shown; until then only the inside.
    const QSize outer = dialog->isVisible() ? dialog->frameGeometry().size() : dialog->size();
    QPoint topLeft = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    // Area 0..1919 and width 2000: centre x is -40, min(-40, -80) gives -80, max(0, -80) gives 0,
    // so an oversized window sits at the left edge.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - outer.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - outer.height())));
    dialog->move(topLeft);
}

} // namespace

void CentreOnScreenOf(QWidget *dialog, const QWidget *anchor)
{
    QScreen *screen = anchor && anchor->window() ? anchor->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    dialog->adjustSize();
    centre(dialog, screen);
    QPointer<QWidget> guard(dialog);
    QPointer<QScreen> on(screen);
    // The pointers turn null if the dialog or the screen goes away before this second pass.
    QTimer::singleShot(0, dialog, [guard, on] {
        if (guard && on)
            centre(guard, on);
    });
}

void SetElidedPlainText(QLabel *label, const QString &text, int maxWidth)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

QString WrapAnywhere(const QString &text, int maxRun)
{
    QString out;
    out.reserve(text.size() + text.size() / maxRun);
    int run = 0;
    for (QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > maxRun && !c.isLowSurrogate()) {
            out += QChar(0x200B); // zero-width space: a place to break, nothing to see
            run = 1;
        }
        out += c;
    }
    return out;
}
