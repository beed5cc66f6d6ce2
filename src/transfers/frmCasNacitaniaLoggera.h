#pragma once

#include "transfers/download_time.h"

#include <QDialog>
#include <optional>

class Clock;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks when the transfer medium copied the register at the lock. The dialog is
// only hidden by its buttons, so a next showing starts with the text last
// entered; the main window makes a new one for each download, proposing the
// current time. The result also travels in six hidden labels.
class frmCasNacitaniaLoggera : public QDialog {
    Q_OBJECT
public:
    frmCasNacitaniaLoggera(const Clock &clock, QWidget *parent = nullptr);

    // "OK" after Confirm, empty after Back.
    QString Tag;

    // Shows the dialog modally; the entered moment, or no value after Back.
    std::optional<DownloadTime> ask();

    QLineEdit *txtCas;
    QLabel *lblErrorTxt;
    QLabel *l0;
    QLabel *l2;
    QLabel *lblDen;
    QLabel *lblMesiac;
    QLabel *lblRok;
    QLabel *lblHodina;
    QLabel *lblMinuta;
    QLabel *lblSekunda;
    QPushButton *cmdOk;
    QPushButton *cmdCancel;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void check();

    const Clock &clock_;
};
