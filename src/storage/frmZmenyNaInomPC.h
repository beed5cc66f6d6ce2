#pragma once

#include <QDialog>
#include <QVector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QTableWidget;

// The conflicts of a save with another PC's changes: one row per conflict
// with both versions, the operator picks one in each. Cancel keeps nothing.
class frmZmenyNaInomPC : public QDialog {
    Q_OBJECT
public:
    struct Row {
        QString what;    // the key's identifier or the detail's name
        QString mine;    // as this PC has it
        QString theirs;  // as the other PC saved it
    };
    frmZmenyNaInomPC(const QVector<Row> &rows, QWidget *parent = nullptr);

    // True for each row whose version of this PC is chosen (the default).
    QVector<bool> keepMine() const;
    void choose(int row, bool mine);

    QLabel *lblVysvetlenie = nullptr;
    QTableWidget *grdKonflikty = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    QVector<QButtonGroup *> groups_;
};
