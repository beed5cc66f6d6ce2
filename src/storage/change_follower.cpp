/*
 * Turns file system reports and a repeating timer into checkNow signals. Each watcher report
 * restarts a 100 ms single-shot settle timer, so a burst of reports ends in one check; when it
 * fires, the paths dropped from the watch are added back, and the signal is emitted only while the
 * periodic timer runs. The periodic timer runs only while the parent is shown, and an event filter
 * on the parent's Show and Hide events keeps that state. follow replaces the list of paths and
 * rebuilds the watch from it.
 */
#include "storage/change_follower.h"

#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QVariant>

ChangeFollower::ChangeFollower(QObject *parent, int periodMs)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), period_(new QTimer(this)), settle_(new QTimer(this))
{
    settle_->setSingleShot(true);
    settle_->setInterval(100);
    connect(settle_, &QTimer::timeout, this, [this] {
        rewatch();
        // A report that arrives while hidden still restores the watch but emits nothing; showing
        // the parent again starts the settle timer, and the check comes then.
        if (period_->isActive())
            emit checkNow();
    });
    auto reported = [this] { settle_->start(); };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, reported);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, reported);
    period_->setInterval(periodMs);
    connect(period_, &QTimer::timeout, this, [this] {
        rewatch();
        emit checkNow();
    });
    const QVariant visible = parent ? parent->property("visible") : QVariant();
    // Only a parent that has the property gets the filter; any other parent never has its timer
    // stopped.
    if (visible.isValid())
        parent->installEventFilter(this);
    setShown(!visible.isValid() || visible.toBool());
}

bool ChangeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        setShown(true);
    else if (event->type() == QEvent::Hide)
        setShown(false);
    // The filter only looks at Show and Hide and passes the base result on, so the parent still
    // gets both events.
    return QObject::eventFilter(watched, event);
}

void ChangeFollower::setShown(bool shown)
{
    // The periodic timer's running state is the shown state, so a repeated Show does not restart
    // the period or start an extra check.
    if (shown == period_->isActive())
        return;
    if (!shown) {
        period_->stop();
        return;
    }
    period_->start();
    // What changed while hidden shows at once.
    settle_->start();
}

void ChangeFollower::follow(const QStringList &paths)
{
    paths_ = paths;
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    rewatch();
}

void ChangeFollower::rewatch()
{
    // A file replaced by a rename drops out of the watch; it comes back here.
    const QStringList watched = watcher_->files() + watcher_->directories();
    QStringList missing;
    for (const QString &path : std::as_const(paths_))
        if (!path.isEmpty() && !watched.contains(path) && QFileInfo::exists(path))
            missing.append(path);
    if (!missing.isEmpty())
        watcher_->addPaths(missing);
}
