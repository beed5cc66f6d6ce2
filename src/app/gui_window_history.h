#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

// The top-level windows in the order the user last worked in them, so that a
// message opened while no window is active (a print dialog has just closed and
// the window manager has not yet given the focus back) goes above the window
// the user was working in, not behind it.
class WindowHistory : public QObject {
public:
    // Watches the application's window activations from now on.
    explicit WindowHistory(QObject *parent = nullptr);

    // The active window, or else the visible window activated most recently;
    // null when none of them is visible.
    QWidget *current() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVector<QPointer<QWidget>> recent_; // most recent first
};
