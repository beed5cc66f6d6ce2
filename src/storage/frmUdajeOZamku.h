#pragma once

#include "storage/current_lock.h"
#include "storage/lock_properties.h"

#include <QDialog>
#include <functional>
#include <memory>

struct AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Shows the descriptive data of one lock and lets the operator edit the
// contact, location, version, installer and voting mode.
class frmUdajeOZamku : public QDialog {
    Q_OBJECT
public:
    frmUdajeOZamku(AppContext &ctx, QWidget *parent = nullptr);
    ~frmUdajeOZamku() override;

    // The lock file to show; set by the caller before the dialog is shown.
    QString NazovSuboruZamkov;

    bool changed() const { return changed_; }

    // How the window of conflicting changes is shown (exec() by default); tests drive it.
    std::function<void(QDialog &)> showConflicts;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void cmdAktualizujUdaje_Click();

    AppContext &ctx_;
    bool loaded_ = false;  // the boxes are filled on the first showing only
    bool changed_ = false; // any edit, even one typed and undone
    CurrentLock lock_;     // the file the boxes were filled from, which the save checks and merges with
    class Questions;
    std::unique_ptr<Questions> questions_;

    QLabel *lblNazov_;
    QLineEdit *txtKontaktnaOsoba_;
    QLineEdit *txtUmiestnenie_;
    QLineEdit *txtVerziaZOR_;
    QLineEdit *txtZapisovalProgramoval_;
    QLineEdit *txtDatumInstalacie_;
    QLineEdit *txtCasPoslednejZmenyVUdajoch_;
    QLineEdit *txtCasPoslednejAktualizacie_;
    QLineEdit *txtPoslednaArchivacia_;
    QLineEdit *txtPocetKlucov_;
    QCheckBox *chkHlasovaciMod_;
    QPushButton *cmdAktualizujUdaje_;
    QPushButton *cmdCancel_;
};
