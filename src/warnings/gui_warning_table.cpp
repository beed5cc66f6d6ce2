/*
 * A QTreeWidget that shows WarningRows in four columns and rebuilds every item whenever the rows
 * or the sort change. setRows stores the rows and calls fill, which sorts rows_ with
 * SortWarningRows, replaces all items and sets the heading's indicator to match; the widget's own
 * sorting is never switched on. A heading click reaches sortBy, which picks the new column and
 * order, remembers the selected identifiers, refills and selects them again, so the selection
 * follows the warnings rather than row positions.
 */
#include "warnings/gui_warning_table.h"

#include "texts/load_text.h"

#include <QFontDatabase>
#include <QHeaderView>

WarningTable::WarningTable(WarningColumn sortColumn, Qt::SortOrder order, QWidget *parent)
    : QTreeWidget(parent), sortColumn_(sortColumn), sortOrder_(order)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A fixed-width font keeps the 16-character identifiers and the times lined up from row to
    // row.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderLabels({LoadText(4510), LoadText(4511), LoadText(4512), LoadText(4513)});
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(true);
    // sectionClicked passes the heading's index, which sortBy turns straight into a WarningColumn,
    // so the headings must stay in the enum's order.
    connect(header(), &QHeaderView::sectionClicked, this, &WarningTable::sortBy);
}

void WarningTable::setRows(QVector<WarningRow> rows)
{
    rows_ = std::move(rows);
    fill();
}

void WarningTable::fill()
{
    // rows_ itself is sorted in place, so the stored vector keeps the last chosen order.
    SortWarningRows(rows_, sortColumn_, sortOrder_);
    clear();
    QList<QTreeWidgetItem *> items;
    for (const WarningRow &row : rows_) {
        auto *item = new QTreeWidgetItem;
        for (int column = 0; column < kWarningColumns; ++column)
            item->setText(column, WarningCellText(row, WarningColumn(column)));
        items << item;
    }
    addTopLevelItems(items);
    header()->setSortIndicator(int(sortColumn_), sortOrder_);
    // The header stretches the last column, so only the first three are sized to their contents.
    for (int column = 0; column + 1 < kWarningColumns; ++column)
        resizeColumnToContents(column);
}

void WarningTable::sortBy(int column)
{
    const WarningColumn chosen = WarningColumn(column);
    // Example: with Identifier ascending, a click on Identifier gives descending, a further click
    // ascending again; a click on Note always starts ascending.
    sortOrder_ = chosen == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = chosen;
    // Read before fill, which clears every item and with them the selection.
    const QStringList selected = selectedIdentifiers();
    fill();
    selectIdentifiers(selected);
}

QStringList WarningTable::selectedIdentifiers() const
{
    QStringList identifiers;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            identifiers << identifierAt(i);
    return identifiers;
}

void WarningTable::selectIdentifiers(const QStringList &identifiers)
{
    clearSelection();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (!identifiers.contains(identifierAt(i)))
            continue;
        // The first matching row becomes the current item; later matches are only selected, since
        // the current one is by then selected.
        if (!currentItem() || !currentItem()->isSelected())
            setCurrentItem(item);
        item->setSelected(true);
    }
}

QString WarningTable::identifierAt(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    // An index out of range gives no item and so an empty text.
    return item ? item->text(int(WarningColumn::Identifier)) : QString();
}

QString WarningTable::noteAt(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(int(WarningColumn::Note)) : QString();
}
