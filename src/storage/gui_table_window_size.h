#pragma once

class QTableWidget;
class QWidget;

// Tables of one line per row: rows as high as a line of text (not the
// style's roomy default), and the window as wide as the columns filled,
// within the screen it is on.
void UseOneLineRows(QTableWidget *table);
// Columns from `first` on no wider than `widest` pixels; a cut text shows
// whole as its tip.
void CapColumnWidths(QTableWidget *table, int first, int widest);
void FitWindowToTable(QWidget *window, const QTableWidget *table, int height);
