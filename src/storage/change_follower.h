#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// Tells when files or folders may have changed on disk: at once when the file
// system reports a change, and every few seconds all the same, because a
// network share does not report what another PC writes. The receiver makes
// its own cheap check; this only says when to make it.
class ChangeFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultPeriodMs = 3000;

    explicit ChangeFollower(QObject *parent = nullptr, int periodMs = kDefaultPeriodMs);

    // The files and folders to watch, replacing the earlier ones. A watched
    // file that is replaced by a rename is watched through its folder, so
    // give the folder too.
    void follow(const QStringList &paths);

signals:
    void checkNow();

private:
    void rewatch();

    QFileSystemWatcher *watcher_;
    QTimer *period_;
    QTimer *settle_; // a burst of reports gives one check
    QStringList paths_;
};
