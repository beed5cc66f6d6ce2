#pragma once

#include "warnings/warning_table.h"

#include <QStringList>
#include <QTreeWidget>

// Warnings as a table with the columns of WarningColumn (headings 4510 to
// 4513). A click on a heading sorts by that column, a second click the other
// way round; the sorting is WarningRows' own (times as times), the heading
// only shows it. The selected warnings stay selected across a new order.
class WarningTable : public QTreeWidget {
    Q_OBJECT
public:
    WarningTable(WarningColumn sortColumn, Qt::SortOrder order, QWidget *parent = nullptr);

    // Shows the rows in the chosen order.
    void setRows(QVector<WarningRow> rows);
    QStringList selectedIdentifiers() const;
    void selectIdentifiers(const QStringList &identifiers);
    // The identifier of a shown row (0 is the top one).
    QString identifierAt(int row) const;
    // The note column of a shown row.
    QString noteAt(int row) const;

private:
    void sortBy(int column);
    void fill();

    QVector<WarningRow> rows_;
    WarningColumn sortColumn_;
    Qt::SortOrder sortOrder_;
};
