/*
 * Lists each key of the lock with its last use and its uses in a period, and marks the keys not
 * seen since a chosen date. The operator can select the marked keys, remove keys through a
 * callback or export the table. scan reads the register once into report_; fill only redraws from
 * report_ when a date changes, so changing the dates never reads the file again. Each row keeps
 * its key's position in keys_ on the identifier cell, which selectedKeys, selectNotSeen and
 * exportCsv read back, so they stay correct after sorting. Removing keys replaces keys_ with the
 * result of removeKeys and scans again.
 */
#include "reports/gui_key_activity.h"

#include "core/prompter.h"
#include "register/register_line.h"
#include "storage/csv_file.h"
#include "storage/csv_save_dialog.h"
#include "storage/date_formats.h"
#include "storage/date_pattern_written.h"
#include "storage/export_folder.h"
#include "storage/gui_table_window_size.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The column order must match the header labels set in the constructor; Columns is the count, used
// for the table's width and the per-row cell arrays.
enum Column { Identifier, Holder, LastUse, Uses, Status, Match, Columns };
// Kept on the identifier's cell: the key's position and whether it is marked.
constexpr int kPositionRole = Qt::UserRole;
constexpr int kNotSeenRole = Qt::UserRole + 1;

// A calendar-popup date box that shows dates in the written short date pattern.
QDateEdit *dateBox(QWidget *parent, const char *name, const QDate &date)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QLatin1String(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(DateFormats::writtenShortDatePattern());
    return box;
}

// A number that sorts as a number.
class NumberItem : public QTableWidgetItem {
public:
    // The value is also stored under UserRole so that operator< compares numbers: 9 sorts before
    // 10, which it would not as text.
    explicit NumberItem(int n) : QTableWidgetItem(QString::number(n)) { setData(Qt::UserRole, n); }
    bool operator<(const QTableWidgetItem &other) const override
    {
        // Compares the UserRole values of both items, so it relies on the other cell in the column
        // being a NumberItem with an int there.
        return data(Qt::UserRole).toInt() < other.data(Qt::UserRole).toInt();
    }
};

} // namespace

KeyActivityWindow::KeyActivityWindow(Prompter &prompter, const QString &registerFile, const KeyList &keys,
                                     const QDate &today, QWidget *parent)
    : QDialog(parent), prompter_(prompter), registerFile_(registerFile), keys_(keys)
{
    setObjectName(QStringLiteral("KeyActivityWindow"));
    setWindowTitle(LoadText(4870));
    // By default, uses are counted over the last year and "not seen" means not since six months
    // back.
    dtpFrom = dateBox(this, "dtpFrom", today.addYears(-1));
    dtpTo = dateBox(this, "dtpTo", today);
    dtpNotSince = dateBox(this, "dtpNotSince", today.addMonths(-6));

    tblKeys = new QTableWidget(this);
    tblKeys->setObjectName(QStringLiteral("tblKeys"));
    tblKeys->setColumnCount(Columns);
    tblKeys->setHorizontalHeaderLabels(
        {LoadText(4820), LoadText(4821), LoadText(4874), LoadText(4875), LoadText(4888), LoadText(4876)});
    tblKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblKeys->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblKeys->verticalHeader()->hide();
    UseOneLineRows(tblKeys);
    tblKeys->horizontalHeader()->setStretchLastSection(true);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    lblSummary->setTextFormat(Qt::PlainText);
    cmdSelectNotSeen = new QPushButton(LoadText(4882), this);
    cmdSelectNotSeen->setObjectName(QStringLiteral("cmdSelectNotSeen"));
    cmdRemove = new QPushButton(LoadText(4883), this);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdExport = new QPushButton(LoadText(4884), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(LoadText(103), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(LoadText(4871), this));
    period->addWidget(dtpFrom);
    period->addWidget(new QLabel(LoadText(4872), this));
    period->addWidget(dtpTo);
    period->addSpacing(24);
    period->addWidget(new QLabel(LoadText(4873), this));
    period->addWidget(dtpNotSince);
    period->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdSelectNotSeen);
    buttons->addWidget(cmdRemove);
    buttons->addWidget(cmdExport);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addWidget(tblKeys, 1);
    layout->addWidget(lblSummary);
    layout->addLayout(buttons);

    for (QDateEdit *box : {dtpFrom, dtpTo, dtpNotSince})
        connect(box, &QDateEdit::dateChanged, this, [this] { fill(); });
    connect(cmdSelectNotSeen, &QPushButton::clicked, this, [this] { selectNotSeen(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    scan();
    // Runs after scan so the window is sized to the filled table.
    FitWindowToTable(this, tblKeys, 640);
}

void KeyActivityWindow::scan()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // report_ is replaced as a whole by a fresh reading of the register for the current keys_.
    report_ = ScanKeyActivity(registerFile_, keys_);
    QApplication::restoreOverrideCursor();
    fill();
}

void KeyActivityWindow::fill()
{
    const QDate from = dtpFrom->date();
    const QDate to = dtpTo->date();
    const QDate since = dtpNotSince->date();
    const QColor marked(0xfd, 0xe2, 0xc4);
    const QColor uncertain(0x9a, 0x5b, 0x00);
    int notSeen = 0;
    int never = 0;

    // Sorting is off while filling because, with it on, each setItem could move its row and the
    // later cells would land in other rows; updates are off to avoid a repaint per cell.
    tblKeys->setUpdatesEnabled(false);
    tblKeys->setSortingEnabled(false);
    tblKeys->clearContents();
    tblKeys->setRowCount(int(report_.keys.size()));
    for (int r = 0; r < report_.keys.size(); ++r) {
        const KeyActivity &a = report_.keys[r];
        // a.position indexes keys_, so report_ must come from a scan of the current keys_; this is
        // why removeSelected scans again after replacing keys_.
        const KeyRecord &key = keys_[a.position];
        const bool old = NotSeenSince(a, since);
        // The bool adds 0 or 1 to each count.
        notSeen += old;
        never += !a.lastUse.isValid();
        QString status;
        // "Never used" takes precedence, so a key with no valid last use shows only that status.
        if (!a.lastUse.isValid())
            status = LoadText(4877);
        else if (old)
            status = LoadText(4878);
        QTableWidgetItem *cells[Columns] = {
            new QTableWidgetItem(key.Identifier),
            new QTableWidgetItem(RegisterOwnerText(key.Owner, a.position, key.OrdinalNumber)),
            new QTableWidgetItem(a.lastUse.isValid() ? DateFormats::formatShortDate(a.lastUse.date()) + u' ' +
                                                           DateFormats::formatShortTime(a.lastUse.time())
                                                     : QString()),
            new NumberItem(UsesInPeriod(a, from, to)),
            new QTableWidgetItem(status),
            new QTableWidgetItem(KeyMatchText(a)),
        };
        // The last use sorts by its moment, whatever the date format.
        cells[LastUse]->setData(Qt::UserRole, a.lastUse);
        // Stored on the identifier cell, the position and the mark move with their row when the
        // table is sorted.
        cells[Identifier]->setData(kPositionRole, a.position);
        cells[Identifier]->setData(kNotSeenRole, old);
        for (int c = 0; c < Columns; ++c) {
            if (old)
                cells[c]->setBackground(marked);
            // Keys matched by slot or shared show their match text in the darker uncertain colour.
            if (a.match == KeyMatch::BySlot || a.match == KeyMatch::Shared)
                cells[Match]->setForeground(uncertain);
            tblKeys->setItem(r, c, cells[c]);
        }
    }
    // Turning sorting back on re-sorts the rows by the current sort column, if there is one.
    tblKeys->setSortingEnabled(true);
    tblKeys->resizeColumnsToContents();
    tblKeys->setUpdatesEnabled(true);

    // The arguments fill the text's placeholders in this order: total keys, keys not seen, the
    // cut-off date, keys never used.
    QString summary =
        LoadText(4885).arg(report_.keys.size()).arg(notSeen).arg(DateFormats::formatShortDate(since)).arg(never);
    // Register events that matched no key are summarised by the owners they name.
    if (report_.unmatchedEvents > 0)
        summary += QStringLiteral("\n") + LoadText(4886).arg(report_.unmatchedOwners.join(QStringLiteral(", ")));
    // An unreadable register is reported under the table together with the scan's error.
    if (!report_.readable)
        summary += QStringLiteral("\n") + LoadText(4887) + u' ' + report_.error;
    lblSummary->setText(summary);
}

QVector<KeyRecord> KeyActivityWindow::selectedKeys() const
{
    QVector<KeyRecord> keys;
    for (int r = 0; r < tblKeys->rowCount(); ++r) {
        const QTableWidgetItem *item = tblKeys->item(r, Identifier);
        // Only the identifier cell is tested; rows are selected whole because of SelectRows.
        if (item && item->isSelected())
            keys << keys_[item->data(kPositionRole).toInt()];
    }
    return keys;
}

void KeyActivityWindow::selectNotSeen()
{
    // Any earlier selection is replaced.
    tblKeys->clearSelection();
    QTableWidgetItem *first = nullptr;
    for (int r = 0; r < tblKeys->rowCount(); ++r) {
        QTableWidgetItem *item = tblKeys->item(r, Identifier);
        // Every row was filled by fill, so the item exists; only rows marked not seen are
        // selected.
        if (!item->data(kNotSeenRole).toBool())
            continue;
        // Each cell is selected so that the row looks selected, as it would after a click.
        for (int c = 0; c < Columns; ++c)
            tblKeys->item(r, c)->setSelected(true);
        if (!first)
            first = item;
    }
    // The list may be long: the first of them is brought into view.
    if (first)
        tblKeys->scrollToItem(first);
}

void KeyActivityWindow::removeSelected()
{
    const QVector<KeyRecord> keys = selectedKeys();
    // Without a removeKeys callback the button does nothing.
    if (!removeKeys)
        return;
    // removeKeys returns the remaining key list, which becomes keys_; scanning again rebuilds
    // report_ so the positions are valid.
    keys_ = removeKeys(keys);
    scan();
}

void KeyActivityWindow::exportCsv()
{
    QChar separator;
    // The proposed file name joins the register's base name and the window title, in the export
    // folder.
    const QString path = AskCsvSavePath(prompter_,
                                        ProposedExportPath(QFileInfo(registerFile_).completeBaseName() + u' ' +
                                                           LoadText(4870) + QStringLiteral(".csv")),
                                        &separator);
    if (path.isEmpty())
        return;
    // The rows as shown, in their order on screen.
    QVector<int> positions;
    // Positions are taken in screen order, so the file follows the current sort.
    for (int r = 0; r < tblKeys->rowCount(); ++r)
        positions << tblKeys->item(r, Identifier)->data(kPositionRole).toInt();
    QString failure;
    const QByteArray document =
        KeyActivityCsv(keys_, report_, positions, dtpFrom->date(), dtpTo->date(), dtpNotSince->date(), separator);
    // Only a failure is reported; a successful write is silent.
    if (!WriteCsvFile(path, document, &failure))
        prompter_.message(LoadText(4889) + QStringLiteral(" \"") + path + QStringLiteral("\"\r\n") + failure,
                          Prompter::Buttons::Ok, Prompter::Icon::Warning);
}
