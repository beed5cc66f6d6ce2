/*
 * A window that lists conflicting versions in a table, one row per conflict, with a pair of radio
 * buttons in each row. Each row's buttons form their own QButtonGroup, with id 1 for this PC's
 * version and 2 for the other's. That numbering ties together the constructor, keepMine, which
 * reads the choices after the window closes, and choose, which sets one. DetailConflictRows turns
 * field conflicts into rows for it.
 */
#include "storage/frmZmenyNaInomPC.h"

#include "storage/lock_details_merge.h"
#include "texts/load_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

frmZmenyNaInomPC::frmZmenyNaInomPC(const QVector<Row> &rows, QWidget *parent, Kind kind) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZmenyNaInomPC"));
    setWindowTitle(LoadText(4302));
    auto *layout = new QVBoxLayout(this);
    // kind picks both the explanation and the first column's heading: one pair of texts for keys,
    // another for details.
    lblVysvetlenie = new QLabel(LoadText(kind == Kind::Keys ? 4303 : 4320), this);
    lblVysvetlenie->setWordWrap(true);
    layout->addWidget(lblVysvetlenie);

    grdKonflikty = new QTableWidget(int(rows.size()), 3, this);
    grdKonflikty->setObjectName(QStringLiteral("grdKonflikty"));
    grdKonflikty->setHorizontalHeaderLabels(
        {LoadText(kind == Kind::Keys ? 4310 : 4311), LoadText(4304), LoadText(4305)});
    grdKonflikty->verticalHeader()->hide();
    grdKonflikty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdKonflikty->setSelectionMode(QAbstractItemView::NoSelection);
    for (int r = 0; r < rows.size(); ++r) {
        grdKonflikty->setItem(r, 0, new QTableWidgetItem(rows[r].what));
        // Each row has its own group, so a choice in one row never unchecks another row.
        auto *group = new QButtonGroup(this);
        int column = 1;
        for (const QString &text : {rows[r].mine, rows[r].theirs}) {
            // An empty version is shown as a placeholder text. A button's id equals its column, so
            // 1 is mine and 2 is theirs.
            auto *choice = new QRadioButton(text.isEmpty() ? LoadText(4306) : text);
            group->addButton(choice, column);
            grdKonflikty->setCellWidget(r, column, choice);
            ++column;
        }
        // This PC's version is preselected, so OK without any click keeps all of this PC's values.
        group->button(1)->setChecked(true);
        groups_.append(group);
    }
    grdKonflikty->resizeColumnsToContents();
    grdKonflikty->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdKonflikty, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(LoadText(102), this);
    cmdCancel = new QPushButton(LoadText(107), this);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Height grows by 30 per row up to 12 rows: 3 rows give 250, and 20 rows stop at 520.
    resize(760, 160 + 30 * std::min<int>(int(rows.size()), 12));
}

QVector<bool> frmZmenyNaInomPC::keepMine() const
{
    QVector<bool> choices;
    for (const QButtonGroup *group : groups_)
        choices.append(group->checkedId() == 1);
    return choices;
}

void frmZmenyNaInomPC::choose(int row, bool mine)
{
    // A row outside the table is ignored.
    if (row >= 0 && row < groups_.size())
        groups_[row]->button(mine ? 1 : 2)->setChecked(true);
}

QVector<frmZmenyNaInomPC::Row> DetailConflictRows(const QVector<FieldConflict> &conflicts)
{
    QVector<frmZmenyNaInomPC::Row> rows;
    // Detail rows never reach the window's placeholder for empty text, because an empty value
    // arrives here as "-".
    for (const FieldConflict &c : conflicts)
        // An emptied detail is still there, not deleted.
        rows.append({DetailCaption(c.name), c.mine.isEmpty() ? QStringLiteral("-") : c.mine,
                     c.theirs.isEmpty() ? QStringLiteral("-") : c.theirs});
    return rows;
}
