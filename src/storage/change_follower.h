#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// Tells when files or folders may have changed on disk: at once when the file
// system reports a change, and twice a second all the same, because a network
// share reports only what this PC writes. Only while its parent window is
// shown (a parent without a "visible" property counts as always shown), so an
// idle program costs nothing. The receiver makes its own check; this only
// says when to make it.
class ChangeFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultPeriodMs = 500;

    explicit ChangeFollower(QObject *parent = nullptr, int periodMs = kDefaultPeriodMs);

    // The files and folders to watch, replacing the earlier ones. A watched
    // file that is replaced by a rename is watched through its folder, so
    // give the folder too.
    void follow(const QStringList &paths);

signals:
    void checkNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rewatch();
    void setShown(bool shown);

    QFileSystemWatcher *watcher_;
    QTimer *period_;
    QTimer *settle_; // a burst of reports gives one check
    QStringList paths_;
};
