#pragma once

#include "core/app_context.h"
#include "register/printout.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

class frmLoggerViewer;

// Prints the register for an interval, optionally only events holding one of
// several texts and optionally with the system messages. It counts first,
// asks with the conditions and the count, then prints. It reads the register
// through the viewer's open file.
class frmTlacZaznamnikDlg : public QDialog {
    Q_OBJECT
public:
    frmTlacZaznamnikDlg(AppContext &ctx, frmLoggerViewer &viewer, QWidget *parent = nullptr);

    QLineEdit *txtZaciatocnyCas;
    QLineEdit *txtKonecnyCas;
    QLineEdit *txtUdalost;
    QCheckBox *chkUkazSystemoveSpravy;
    QPushButton *cmdTlacLogger;
    QPushButton *cmdCancel;

    // The print button's work; the dialog closes itself after printing.
    void TlacLogger();
    // Puts the printout on paper; false when nothing was printed. Tests
    // replace it.
    std::function<bool(const PrintoutLines &, const QString &documentName)> print;

private:
    void colourBox(QLineEdit *box);

    AppContext &ctx_;
    frmLoggerViewer &viewer_;
};
