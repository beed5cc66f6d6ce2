#include "warnings/gui_event_watching.h"

#include "core/app_context.h"
#include "core/sound.h"
#include "serial/receive_dispatcher.h"
#include "storage/current_lock.h"
#include "warnings/frmAlarm.h"
#include "warnings/frmVarovania.h"
#include "warnings/gui_events_picture.h"
#include "warnings/warning_list.h"
#include "warnings/warnings_editing.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

EventWatching::EventWatching(AppContext &ctx, const CurrentLock &lock, bool &alarmFlag, QWidget *window)
    : QObject(window), ctx_(ctx), lock_(lock), alarmFlag_(alarmFlag), window_(window)
{
    // Start-up hands over the loaded warnings and the sound player; a window
    // made without them (a test of something else) works on an empty list in
    // silence.
    warnings_ = ctx_.warnings;
    if (!warnings_) {
        ownWarnings_ = std::make_unique<Warnings>(ctx_.SettingsFile, ctx_.AlarmFile, ctx_.prompter);
        warnings_ = ownWarnings_.get();
    }
    sound_ = ctx_.sound;
    if (!sound_) {
        ownSound_ = std::make_unique<Silence>();
        sound_ = ownSound_.get();
    }
}

EventWatching::~EventWatching()
{
    // The alarm window is a child of the main window and goes with it; it
    // must not outlive the sound player it plays on.
    delete alarm_.data();
}

frmAlarm *EventWatching::alarmWindow() const
{
    return alarm_.data();
}

void EventWatching::attach(EventsPicture *picture, QTimer *timAlarm)
{
    picture_ = picture;
    picture_->RedrawEvents();
    connect(timAlarm, &QTimer::timeout, this, &EventWatching::timAlarmTick);
    timAlarm->start();
}

void EventWatching::KulcsotErintettekAModulhoz(const QString &identifier)
{
    const TouchOutcome outcome = HandleTouch(identifier, ctx_.clock ? ctx_.clock->now() : QDateTime::currentDateTime(),
                                             lock_.keys, warnings_, last_, events_);
    if (!outcome.accepted)
        return;
    if (outcome.warning >= 0) {
        if (alarm_) {
            alarm_->Aktualizuj();
        } else {
            alarm_ = new frmAlarm(*warnings_, *sound_, window_,
                                  [this](const QString &identifier) { return holderOf(identifier); });
            alarm_->confirmed = [this] { alarmFlag_ = false; };
        }
        alarmFlag_ = true;
    }
    if (picture_)
        picture_->RedrawEvents();
}

QString EventWatching::holderOf(const QString &identifier) const
{
    for (int i = 1; i < lock_.keys.size(); ++i) {
        if (lock_.keys[i].Identifier.trimmed().compare(identifier, Qt::CaseInsensitive) == 0)
            return lock_.keys[i].Owner;
    }
    return QString();
}

void EventWatching::timAlarmTick()
{
    if (!alarmFlag_)
        return;
    alarmFlag_ = false;
    if (!alarm_ || alarm_->isVisible())
        return;
    // Modal for the operator, but shown without a nested event loop, so that
    // a transfer or a dialog underneath goes on where it was once confirmed.
    alarm_->setWindowModality(Qt::ApplicationModal);
    alarm_->show();
    alarm_->raise();
    alarm_->activateWindow();
}

void EventWatching::showWarningsDialog()
{
    frmVarovania dialog(*warnings_, *ctx_.prompter, *sound_, *ctx_.clock, window_,
                        [this](const QString &identifier) { return holderOf(identifier); });
    // While "Add warning" asks for the identifier, a key touched on the probe
    // goes into the box, as in the key's own dialog.
    ReceiveDispatcher *dispatcher = ctx_.dispatcher;
    if (dispatcher) {
        dispatcher->KeyPropertiesOpen = true;
        dispatcher->onKeyPropertiesKey = [](const QString &identifier) {
            if (auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget()))
                box->setTextValue(identifier);
        };
    }
    if (showModal)
        showModal(dialog);
    else
        dialog.exec();
    if (dispatcher) {
        dispatcher->KeyPropertiesOpen = false;
        dispatcher->onKeyPropertiesKey = nullptr;
    }
}

void EventWatching::setWarningsOnKeys(const QStringList &selectedKeyLines)
{
    SetWarningsForKeys(*warnings_, *ctx_.prompter, lock_.keys, selectedKeyLines);
}
