#pragma once

#include "warnings/event_watch.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class CurrentLock;
class EventsPicture;
class QDialog;
class QTimer;
class QWidget;
class Sound;
class Warnings;
class frmAlarm;
struct AppContext;

// The main window's part in watching: every touched key becomes an event in
// the picture, a warned key raises the alarm window, and the two warning
// buttons open the warnings dialog or set warnings on the selected keys.
// Touches are handled in every layout and while dialogs are open.
class EventWatching : public QObject {
    Q_OBJECT
public:
    // alarmFlag is the main window's AlarmFlag: a warned key was touched and
    // the alarm window still has to be shown.
    EventWatching(AppContext &ctx, const CurrentLock &lock, bool &alarmFlag, QWidget *window);
    ~EventWatching() override;

    EventList &events() { return events_; }
    const LastTouch &lastTouch() const { return last_; }
    Warnings &warnings() { return *warnings_; }

    // The picture that shows the events and the timer that shows the alarm
    // (started here, every 500 ms).
    void attach(EventsPicture *picture, QTimer *timAlarm);

    // A key touched on the probe.
    void KulcsotErintettekAModulhoz(const QString &identifier);
    // timAlarm: shows the alarm window when a warned key was touched.
    void timAlarmTick();
    // cmdVarovania.
    void showWarningsDialog();
    // cmdPridajDoAlarmov, with the selected lines of the key list.
    void setWarningsOnKeys(const QStringList &selectedKeyLines);

    // The alarm window while it exists (from the warned touch to Confirm).
    frmAlarm *alarmWindow() const;

    // How a modal dialog is shown; exec() unless a test drives it.
    std::function<void(QDialog &)> showModal;

private:
    // The holder of a key on the current lock; empty when it has no such key.
    QString holderOf(const QString &identifier) const;

    AppContext &ctx_;
    const CurrentLock &lock_;
    bool &alarmFlag_;
    QWidget *window_;
    std::unique_ptr<Warnings> ownWarnings_;
    std::unique_ptr<Sound> ownSound_;
    Warnings *warnings_ = nullptr;
    Sound *sound_ = nullptr;
    EventList events_;
    LastTouch last_;
    EventsPicture *picture_ = nullptr;
    QPointer<frmAlarm> alarm_;
};
