#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

// Shown while the program starts; a key or a click on its frame closes it early.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    QLabel *imgLogo;
    QLabel *lblVersion;
    QLabel *lblCompanyProduct;
    QLabel *lblProductName;
    QLabel *lblWarning;
    QLabel *lblLicenseTo;
    QLabel *Label1;
    QLabel *Label4;
    QFrame *Frame1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
