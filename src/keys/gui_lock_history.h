#pragma once

#include "storage/lock_history.h"

#include <QDialog>

class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The history of one lock, newest first: who changed which key or detail,
// on which PC and when. A filter narrows it to a key identifier or holder;
// what is shown can be exported.
class LockHistoryWindow : public QDialog {
    Q_OBJECT
public:
    LockHistoryWindow(Prompter &prompter, const QString &lockFile, const QString &lockName, QWidget *parent = nullptr);

    QLineEdit *txtFilter;
    QTableWidget *tblHistory;
    QLabel *lblCount;
    QPushButton *cmdExport;
    QPushButton *cmdClose;

private:
    void fill();
    void exportCsv();

    Prompter &prompter_;
    QString lockFile_;
    LockHistory history_;
    QVector<LockHistoryEntry> shown_;
};
