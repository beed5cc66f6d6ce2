#pragma once

#include "reports/vote_statistics.h"

#include <QDialog>
#include <QFile>
#include <functional>

struct AppContext;
class Printout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The voting statistics of the current lock over an interval: the votes of
// every key as text, and the same report printed.
class frmStatistikaHlasovania : public QDialog {
    Q_OBJECT
public:
    // Opens the lock's register; when that fails the operator has been told
    // and opened() is false: the window is not to be shown.
    frmStatistikaHlasovania(AppContext &ctx, const QString &lockFile, const KeyList &keys, QWidget *parent = nullptr);
    bool opened() const { return registerFile_.isOpen(); }

    // Checks the interval, evaluates the register, shows the report and, with
    // print, prints it as well.
    void Computation(bool print);

    // Puts a printout on paper; the print dialog by default, tests record it.
    std::function<void(const Printout &printout, const QString &documentName)> printReport;

    QLabel *lblDBPopis;
    QLabel *lblZaciatocnyCas;
    QLabel *lblKoncovyCas;
    QLineEdit *txtZaciatocnyCas;
    QLineEdit *txtKoncovyCas;
    QCheckBox *chkUkazMena;
    QPushButton *cmdAktualizuj;
    QPushButton *cmdTlacStatistiku;
    QPushButton *cmdCancel;
    QPlainTextEdit *txtStatistika;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdTlacStatistiku_Click();

    AppContext &ctx_;
    QString popis_;
    KeyList working_;
    QFile registerFile_;
    bool activated_ = false;
};
