#pragma once

#include "core/app_context.h"
#include "storage/current_lock.h"
#include "transfers/medium_header.h"

#include <QObject>
#include <functional>

class QPushButton;
class QWidget;

// The key buttons of the main window: sending keys to a unit or to the
// medium, preparing a medium, downloading keys from a unit or a medium, and
// comparing the unit's keys with the lock's.
// Each click runs its exchange in the transfer dialogs over `window`.
class KeyTransferButtons : public QObject {
    Q_OBJECT
public:
    struct Buttons {
        QPushButton *cmdPosliKlucePriamo;
        QPushButton *cmdPrenosKlucovNaPM;
        QPushButton *cmdNacitajKlucePriamo;
        QPushButton *cmdNacitajKluceZPM;
        QPushButton *cmdPripravaPMNaNacitanieKlucov;
        QPushButton *cmdPripravPMNaPrenosZaznamnika;
        QPushButton *cmdPorovnajSoZamkom; // may be null
    };

    // reloadLock: LoadCurrentLock and VypisKluce of the main window, run after
    // every key download.
    KeyTransferButtons(AppContext &ctx, CurrentLock &lock, const Buttons &buttons, QWidget *window,
                       std::function<void()> reloadLock);

    // The header of the medium last read.
    PmHeader pmHeader;

    // The comparison button: reads the unit's keys and shows the comparison window.
    void compareWithLock();

private:
    template <typename Action> void run(Action action);

    AppContext &ctx_;
    CurrentLock &lock_;
    QWidget *window_;
    std::function<void()> reloadLock_;
};
