/*
 * Shows a lock's history in a table with a filter and exports the filtered rows to CSV. The
 * history is read once, in the constructor. Each change of the filter text calls fill, which
 * builds shown_ from the whole history again and refills the table. exportCsv writes shown_, so
 * the file holds exactly the rows on screen. The constructor creates the widgets, the layouts and
 * the connections before the first fill, and sizes the window to the filled table last.
 */
#include "keys/gui_lock_history.h"

#include "core/prompter.h"
#include "keys/lock_history_view.h"
#include "storage/csv_file.h"
#include "storage/csv_save_dialog.h"
#include "storage/export_folder.h"
#include "storage/gui_table_window_size.h"
#include "texts/load_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

LockHistoryWindow::LockHistoryWindow(Prompter &prompter, const QString &lockFile, const QString &lockName,
                                     QWidget *parent)
    : QDialog(parent), prompter_(prompter), lockFile_(lockFile)
{
    setObjectName(QStringLiteral("LockHistoryWindow"));
    setWindowTitle(LoadText(4900) + QStringLiteral(" - ") + lockName);
    txtFilter = new QLineEdit(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setClearButtonEnabled(true);
    tblHistory = new QTableWidget(this);
    tblHistory->setObjectName(QStringLiteral("tblHistory"));
    tblHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblHistory->verticalHeader()->hide();
    UseOneLineRows(tblHistory);
    tblHistory->horizontalHeader()->setStretchLastSection(true);
    const QStringList headings = HistoryHeadings();
    tblHistory->setColumnCount(int(headings.size()));
    tblHistory->setHorizontalHeaderLabels(headings);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setTextFormat(Qt::PlainText);
    cmdExport = new QPushButton(LoadText(4884), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(LoadText(103), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(LoadText(4908), this));
    filter->addWidget(txtFilter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount, 1);
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(tblHistory, 1);
    layout->addLayout(buttons);

    connect(txtFilter, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // The history is read only here, so changes made while the window is open appear only when it
    // is reopened.
    history_ = ReadLockHistory(lockFile);
    fill();
    FitWindowToTable(this, tblHistory, 600);
}

void LockHistoryWindow::fill()
{
    // The filter always works on every entry, not on the rows already shown, so deleting filter
    // text brings rows back.
    shown_ = FilteredHistory(history_.entries, txtFilter->text());
    tblHistory->setUpdatesEnabled(false);
    // clearContents removes the cells but keeps the header labels set in the constructor.
    tblHistory->clearContents();
    tblHistory->setRowCount(int(shown_.size()));
    for (int r = 0; r < shown_.size(); ++r) {
        const QStringList cells = HistoryCells(shown_[r]);
        for (int c = 0; c < cells.size(); ++c)
            tblHistory->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // The columns are fitted to their contents first, and only then is the cap applied.
    tblHistory->resizeColumnsToContents();
    // Before and after may hold a key's every field: the change itself stays whole.
    CapColumnWidths(tblHistory, 5, 300);
    tblHistory->setUpdatesEnabled(true);
    // The first argument is the number of rows shown, the second the number of entries in the
    // whole history.
    QString count = LoadText(4921).arg(shown_.size()).arg(history_.entries.size());
    // When the history file could not be read, its error is added after the count, so an empty
    // table is not taken for an empty history.
    if (!history_.readable)
        count += QStringLiteral("  ") + history_.error;
    lblCount->setText(count);
}

void LockHistoryWindow::exportCsv()
{
    QChar separator;
    // The proposed name is the history file's base name, a space, the window's title text and
    // .csv.
    const QString path =
        AskCsvSavePath(prompter_,
                       ProposedExportPath(QFileInfo(LockHistoryFileName(lockFile_)).completeBaseName() +
                                          QStringLiteral(" ") + LoadText(4900) + QStringLiteral(".csv")),
                       &separator);
    if (path.isEmpty())
        return;
    QString failure;
    // Only the filtered rows are written. On failure, the warning gives the path in quotes and the
    // reason on a new line.
    if (!WriteCsvFile(path, LockHistoryCsv(shown_, separator), &failure))
        prompter_.message(LoadText(4909) + QStringLiteral(" \"") + path + QStringLiteral("\"\r\n") + failure,
                          Prompter::Buttons::Ok, Prompter::Icon::Warning);
}
