#pragma once

#include "transfers/key_comparison.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The keys of the connected unit beside those of the current lock: what only
// the unit holds (identifiers), what only the lock file holds (owners), and
// how many both hold. The two actions are run by whoever opened it.
class frmPorovnanieSoZamkom : public QDialog {
    Q_OBJECT
public:
    explicit frmPorovnanieSoZamkom(QWidget *parent = nullptr);

    void setComparison(const KeyComparison &comparison);

    std::function<void()> addUnknownKeys;
    std::function<void()> sendLockKeys;

    QLabel *lblIbaVJednotke;
    QListWidget *lstIbaVJednotke;
    QLabel *lblIbaVDatabaze;
    QListWidget *lstIbaVDatabaze;
    QLabel *lblVOboch;
    QPushButton *cmdPridajNezname;
    QPushButton *cmdPosliKluce;
    QPushButton *cmdZavriet;
};
