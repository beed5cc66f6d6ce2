#pragma once

#include "keys/owner_picker.h"

#include <QDialog>
#include <optional>

class Prompter;
class QLabel;
class QListWidget;
class QPushButton;

// Lists the owners already on the lock so that a new key can take the owner,
// floor and apartment of one of them, with the next ordinal number.
class frmVlozExistujucehoMajitela : public QDialog {
    Q_OBJECT
public:
    frmVlozExistujucehoMajitela(const KeyList &keys, Prompter *prompter, QWidget *parent = nullptr);

    // Set when an owner was taken; the dialog is then accepted.
    std::optional<PickedOwner> picked;

    QLabel *lblExistujuciMajitelia = nullptr;
    QListWidget *lstExistujuciMajitelia = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeOwner();

    const KeyList &keys_;
    Prompter *prompter_;
};
