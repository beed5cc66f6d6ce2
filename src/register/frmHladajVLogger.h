#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The viewer's search criteria: a day or a range of days, event texts
// separated by "/", and whether system messages are shown. The date is checked
// as it is typed; a text that does not read cannot be confirmed.
class frmHladajVLogger : public QDialog {
    Q_OBJECT
public:
    frmHladajVLogger(const QString &dateText, const QString &eventText, bool showSystemMessages,
                     QWidget *parent = nullptr);

    QString Tag = QStringLiteral("False");

    QLineEdit *txtDatum;
    QLineEdit *txtUdalost;
    QCheckBox *chkUkazSystemoveSpravy;
    QPushButton *cmdHladaj;
    QPushButton *cmdCancel;

private:
    void checkDate();
};
