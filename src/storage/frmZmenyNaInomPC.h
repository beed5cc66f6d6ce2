#pragma once

#include "storage/field_merge.h"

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
        QString what;   // the key's identifier or the detail's name
        QString mine;   // as this PC has it
        QString theirs; // as the other PC saved it
    };
    enum class Kind { Keys, Details }; // what the rows are
    frmZmenyNaInomPC(const QVector<Row> &rows, QWidget *parent = nullptr, Kind kind = Kind::Keys);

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

// The rows for details of a lock changed on both sides: the detail's caption
// and both values.
QVector<frmZmenyNaInomPC::Row> DetailConflictRows(const QVector<FieldConflict> &conflicts);
