#pragma once

#include "warnings/gui_warning_table.h"

#include <QDialog>
#include <functional>

class Clock;
class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class Sound;
class Warnings;

// The warnings of this PC: add, delete, change a note, choose and try the
// alarm sound. Every change is saved as it is made; Back only closes. The
// list shows when each key was last seen, its identifier, its holder on the
// current lock and the note; a click on a column's heading sorts by it (again:
// the other way round).
class frmVarovania : public QDialog {
    Q_OBJECT
public:
    // holderOf names the holder of a key on the current lock.
    frmVarovania(Warnings &warnings, Prompter &prompter, Sound &sound, const Clock &clock, QWidget *parent = nullptr,
                 std::function<QString(const QString &identifier)> holderOf = {});

    WarningTable *lstVarovania = nullptr;
    QPushButton *cmdVymazVarovanie = nullptr;
    QPushButton *cmdPridajVarovanie = nullptr;
    QPushButton *cmdZmenPoznamku = nullptr;
    QPushButton *cmdCancel = nullptr;
    QLabel *l0 = nullptr;
    QLineEdit *txtNazovSuboruPreZvukovuSignalizaciu = nullptr;
    QPushButton *cmdZmenNazovSuboru = nullptr;
    QPushButton *cmdTestZvuku = nullptr;

private:
    void refill();
    QStringList selectedLines() const;
    void addWarning();
    void deleteWarnings();
    void changeNote();
    void chooseSoundFile();

    Warnings &warnings_;
    Prompter &prompter_;
    Sound &sound_;
    const Clock &clock_;
    std::function<QString(const QString &identifier)> holderOf_;
};
