#pragma once

#include <QDialog>

class Clock;
class Prompter;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class Sound;
class Warnings;

// The warnings of this PC: add, delete, change a note, choose and try the
// alarm sound. Every change is saved as it is made; Back only closes.
class frmVarovania : public QDialog {
    Q_OBJECT
public:
    frmVarovania(Warnings &warnings, Prompter &prompter, Sound &sound, const Clock &clock,
                 QWidget *parent = nullptr);

    QListWidget *lstVarovania = nullptr;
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
    void selectIdentifier(const QString &identifier);
    void addWarning();
    void deleteWarnings();
    void changeNote();
    void chooseSoundFile();

    Warnings &warnings_;
    Prompter &prompter_;
    Sound &sound_;
    const Clock &clock_;
};
