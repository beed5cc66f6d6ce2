#pragma once

#include "keys/key_list_ops.h"

#include <QDialog>
#include <functional>

class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReceiveDispatcher;

// The properties of one key: for a new key (the identifier may be typed or
// taken from the touch probe) or for a key on the lock (identifier fixed).
// The caller sets AzIdentifikatorMegvaltozhat and the boxes, clears
// `confirmed`, shows the dialog modally and reads `confirmed` once it hides.
class frmVlastnostiKluca : public QDialog {
    Q_OBJECT
public:
    // How a modal dialog is shown; exec() when empty. Tests drive it instead.
    using ModalRunner = std::function<void(QDialog &)>;

    frmVlastnostiKluca(const KeyList &keys, Prompter *prompter, ReceiveDispatcher *dispatcher,
                       QWidget *parent = nullptr);
    ~frmVlastnostiKluca() override;

    // True: a new key whose identifier may be entered; false: an existing key.
    bool AzIdentifikatorMegvaltozhat = true;
    // Set only by the confirm button.
    bool confirmed = false;
    // Used to show the existing-owner picker.
    ModalRunner showModal;

    KeyEntries entries() const;
    void setEntries(const KeyEntries &entries);

    QLineEdit *txtIdentifikatorKluca = nullptr;
    QLineEdit *txtMajitelKluca = nullptr;
    QLineEdit *txtPoradoveCislo = nullptr;
    QLineEdit *txtPoschodie = nullptr;
    QLineEdit *txtCisloBytu = nullptr;
    QLineEdit *txtPoznamka = nullptr;
    QCheckBox *chkPravoNaHlasovanie = nullptr;
    QPushButton *cmdAktualizujUdaje = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdVlozExistujuciMajitel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void activate();
    void confirm();
    void insertExistingOwner();

    const KeyList &keys_;
    Prompter *prompter_;
    ReceiveDispatcher *dispatcher_;
    bool activated_ = false;
};
