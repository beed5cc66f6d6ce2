#pragma once

#include "reports/key_activity.h"

#include <QDialog>
#include <functional>

class Prompter;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// Every key of the current lock with its holder, its last use and its uses in
// a period, from the lock's register. Keys not seen since a date are marked
// and can be selected at once, removed through the key list's own deletion,
// or exported.
class KeyActivityWindow : public QDialog {
    Q_OBJECT
public:
    KeyActivityWindow(Prompter &prompter, const QString &registerFile, const KeyList &keys, const QDate &today,
                      QWidget *parent = nullptr);

    // Deletes the keys with these identifiers the way the key list does
    // (question, checked write) and gives the keys afterwards.
    std::function<KeyList(const QVector<KeyRecord> &keys)> removeKeys;

    const KeyActivityReport &report() const { return report_; }
    // The keys of the selected rows.
    QVector<KeyRecord> selectedKeys() const;

    QDateEdit *dtpFrom;
    QDateEdit *dtpTo;
    QDateEdit *dtpNotSince;
    QTableWidget *tblKeys;
    QLabel *lblSummary;
    QPushButton *cmdSelectNotSeen;
    QPushButton *cmdRemove;
    QPushButton *cmdExport;
    QPushButton *cmdClose;

private:
    void scan();
    void fill();
    void selectNotSeen();
    void removeSelected();
    void exportCsv();

    Prompter &prompter_;
    QString registerFile_;
    KeyList keys_;
    KeyActivityReport report_;
};
