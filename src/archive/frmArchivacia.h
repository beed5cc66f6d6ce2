#pragma once

#include "core/clock.h"

#include <QDialog>
#include <functional>

struct AppContext;
class CurrentLock;
class QPushButton;

// Archives the current lock into a file, puts an archive back on it, or
// exports its key list as text. A finished archive or restore closes the
// window; a cancelled one leaves it open.
class frmArchivacia : public QDialog {
    Q_OBJECT
public:
    frmArchivacia(AppContext &ctx, CurrentLock &lock, QWidget *parent = nullptr);

    // Called after a restore changed the lock's keys and details, so that the
    // main window shows them.
    std::function<void()> lockRestored;

    QPushButton *cmdArchivujUdajeZamku;
    QPushButton *cmdAktualizujZamokZArchivu;
    QPushButton *cmdTxtExport;
    QPushButton *cmdCancel;

private:
    void cmdArchivujUdajeZamku_Click();
    void cmdAktualizujZamokZArchivu_Click();
    void cmdTxtExport_Click();
    const Clock &clock() const;

    AppContext &ctx_;
    CurrentLock &lock_;
    SystemClock systemClock_; // when the context has no clock of its own
};
