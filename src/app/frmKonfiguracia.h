#pragma once

#include "core/app_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

// Port and send-name option. Tag is "True" after a successful OK.
class frmKonfiguracia : public QDialog {
    Q_OBJECT
public:
    explicit frmKonfiguracia(AppContext &ctx, QWidget *parent = nullptr);

    QString Tag = "False";

    QLabel *l1;
    QComboBox *txtCisloPortu; // editable: a number or a device path; offers the ports found
    QLabel *l0;
    QCheckBox *chkZakazNastaveniaNazvuModulu;
    QCheckBox *chkOverPoOdoslani; // verify the keys after a direct send
    QLabel *l2;
    QPushButton *OKButton;
    QPushButton *CancelButton;

private:
    void ok();
    AppContext &ctx_;
};
