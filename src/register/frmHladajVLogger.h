#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The viewer's search criteria: a day or a range of days, event texts
// separated by "/", whether system messages are shown, and whether the event
// texts are compared without letter case and diacritics. The date is checked
// as it is typed; a text that does not read cannot be confirmed.
class frmHladajVLogger : public QDialog {
    Q_OBJECT
public:
    frmHladajVLogger(const QString &dateText, const QString &eventText, bool showSystemMessages,
                     QWidget *parent = nullptr, bool foldLetters = false);

    QString Tag = QStringLiteral("False");

    QLineEdit *txtDatum;
    QLineEdit *txtUdalost;
    QCheckBox *chkUkazSystemoveSpravy;
    QCheckBox *chkBezDiakritiky;
    QPushButton *cmdHladaj;
    QPushButton *cmdCancel;

private:
    void checkDate();
};
