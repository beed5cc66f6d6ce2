#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class WarningTable;
class Sound;
class Warnings;

// The alarm: a red window above all others that lists the active warnings (in
// the order they were seen, or by the column whose heading is clicked) and
// sounds the alarm in a loop from the moment it is made until it is confirmed.
// It cannot be closed any other way than by confirming, and deletes itself
// once confirmed.
class frmAlarm : public QDialog {
    Q_OBJECT
public:
    // holderOf names the holder of a key on the current lock (empty when the
    // lock has no such key).
    frmAlarm(Warnings &warnings, Sound &sound, QWidget *parent = nullptr,
             std::function<QString(const QString &identifier)> holderOf = {});
    ~frmAlarm() override;

    // Refills the list from the active warnings; the selected ones stay selected.
    void Aktualizuj();

    // Called after Confirm has cleared the warnings, before the window closes.
    std::function<void()> confirmed;

    WarningTable *lstAlarmy = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void confirm();

    Warnings &warnings_;
    Sound &sound_;
    std::function<QString(const QString &identifier)> holderOf_;
    bool confirming_ = false;
    bool soundStopped_ = false;
};
