/*
 * Remembers top-level windows most recent first: an event filter on the whole application moves
 * each newly activated window to the front, and current() falls back on this list when Qt has no
 * active window and no visible modal widget.
 */
#include "app/gui_window_history.h"

#include <QApplication>
#include <QEvent>

namespace {
constexpr int kRemembered = 16;
}

WindowHistory::WindowHistory(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    if (QWidget *active = QApplication::activeWindow())
        recent_.append(active);
}

QWidget *WindowHistory::current() const
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    for (const QPointer<QWidget> &window : recent_) {
        if (window && window->isVisible())
            return window.data();
    }
    return nullptr;
}

bool WindowHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        QWidget *window = static_cast<QWidget *>(watched)->window();
        // Removing before prepending keeps each window in the list once; removing null drops
        // entries whose windows were destroyed, since QPointer clears itself.
        recent_.removeAll(window);
        recent_.removeAll(nullptr);
        recent_.prepend(window);
        if (recent_.size() > kRemembered)
            recent_.resize(kRemembered);
    }
    return false;
}
