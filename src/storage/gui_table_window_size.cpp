/*
 * Sizes a table and its window. Rows are kept one line high, columns wider than a limit are capped
 * with their full text moved into tool tips, and the window's width follows the header's length,
 * kept within the screen.
 */
#include "storage/gui_table_window_size.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

void UseOneLineRows(QTableWidget *table)
{
    table->setWordWrap(false);
    // Row height is the font's line height plus 6 pixels.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
}

void CapColumnWidths(QTableWidget *table, int first, int widest)
{
    // Columns before first are left at whatever width they have.
    for (int c = first; c < table->columnCount(); ++c) {
        if (table->columnWidth(c) <= widest)
            continue;
        table->setColumnWidth(c, widest);
        for (int r = 0; r < table->rowCount(); ++r) {
            // Only the capped column's cells get tool tips, holding the text that may now be cut
            // off.
            if (QTableWidgetItem *item = table->item(r, c))
                item->setToolTip(item->text());
        }
    }
}

void FitWindowToTable(QWidget *window, const QTableWidget *table, int height)
{
    const QMargins margins = window->layout() ? window->layout()->contentsMargins() : QMargins();
    const int around = margins.left() + margins.right();
    // The header's full length, the frame on both sides, room for a vertical scroll bar, the
    // layout's side margins and 4 spare pixels.
    const int wanted = table->horizontalHeader()->length() + 2 * table->frameWidth() +
                       table->verticalScrollBar()->sizeHint().width() + around + 4;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a 1280 by 800 area is assumed.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Width is at least 640 (or the screen width if narrower) and at most 95% of the screen. On a
    // 1920-wide screen, 500 becomes 640 and 2000 becomes 1824. Height is capped at 95% of the
    // screen.
    window->resize(std::clamp(wanted, std::min(640, room.width()), room.width() * 19 / 20),
                   std::min(height, room.height() * 19 / 20));
}
