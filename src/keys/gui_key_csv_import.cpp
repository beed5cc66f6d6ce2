/*
 * Imports keys from a CSV or text file. AskKeyCsvImport picks and reads the file, refuses
 * unreadable or blank files, shows KeyCsvImportWindow and finally applies the window's preview
 * with ApplyKeyImport. The window keeps one combo box per file column in the table's first row,
 * followed by the file's rows with their record number and status. Each change to the header check
 * box or to a column box calls refresh, which rebuilds preview_ with PreviewKeyImport and redraws
 * the rows and the summary. While the header toggle sets every box, filling_ holds back their
 * refreshes, so the preview is rebuilt once rather than once per box.
 */
#include "keys/gui_key_csv_import.h"

#include "core/prompter.h"
#include "storage/export_folder.h"
#include "storage/gui_table_window_size.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The table's first two columns: the row's number in the file and what becomes of it.
constexpr int kLeadColumns = 2;

// The text number is 4850 plus the status's enum value, so the status order must match the order
// of the texts; a status of value 2 with reason "x" shows text 4852 followed by ": x".
QString statusText(const KeyImportRow &row)
{
    const int number = 4850 + int(row.status);
    return row.reason.isEmpty() ? LoadText(number) : LoadText(number) + QStringLiteral(": ") + row.reason;
}

} // namespace

KeyCsvImportWindow::KeyCsvImportWindow(const QString &path, const CsvTable &table, const KeyList &keys, QWidget *parent)
    : QDialog(parent), table_(table), keys_(keys)
{
    setObjectName(QStringLiteral("KeyCsvImportWindow"));
    setWindowTitle(LoadText(4830));
    lblFile = new QLabel(LoadText(4831) + u' ' + path, this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setTextFormat(Qt::PlainText);
    lblFormat =
        new QLabel(LoadText(4832).arg(CsvEncodingName(table.encoding), CsvSeparatorName(table.separator)), this);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    chkHeader = new QCheckBox(LoadText(4840), this);
    chkHeader->setObjectName(QStringLiteral("chkHeader"));
    // An empty table leaves the box unchecked, which matters because the first preview reads
    // rows.front() only when it is checked.
    chkHeader->setChecked(!table.rows.isEmpty() && LooksLikeHeader(table.rows.front()));

    tblRows = new QTableWidget(this);
    tblRows->setObjectName(QStringLiteral("tblRows"));
    tblRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblRows->setSelectionMode(QAbstractItemView::NoSelection);
    tblRows->verticalHeader()->hide();
    UseOneLineRows(tblRows);

    auto *existing = new QLabel(LoadText(4843), this);
    optUpdate = new QRadioButton(LoadText(4844), this);
    optUpdate->setObjectName(QStringLiteral("optUpdate"));
    optSkip = new QRadioButton(LoadText(4845), this);
    optSkip->setObjectName(QStringLiteral("optSkip"));
    optUpdate->setChecked(true);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);

    cmdImport = new QPushButton(LoadText(4847), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setDefault(true);
    cmdCancel = new QPushButton(LoadText(107), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *choice = new QHBoxLayout;
    choice->addWidget(existing);
    choice->addWidget(optUpdate);
    choice->addWidget(optSkip);
    choice->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblSummary, 1);
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addWidget(lblFormat);
    layout->addWidget(chkHeader);
    layout->addWidget(tblRows, 1);
    layout->addLayout(choice);
    layout->addLayout(buttons);

    connect(chkHeader, &QCheckBox::toggled, this, [this](bool header) {
        // A file read with or without its first row starts from what that row says.
        const int columns = std::max(0, int(preview_.columns));
        KeyColumnMapping mapping =
            header && !table_.rows.isEmpty() ? GuessKeyColumns(table_.rows.front()) : DefaultKeyColumns(columns);
        filling_ = true;
        for (qsizetype c = 0; c < columnBoxes_.size(); ++c)
            columnBoxes_[c]->setCurrentIndex(c < mapping.size() ? int(mapping[c]) : int(KeyColumn::None));
        filling_ = false;
        refresh();
    });
    connect(cmdImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // One box per column of the file, in the row under the headings.
    preview_ = PreviewKeyImport(
        table_, chkHeader->isChecked(),
        chkHeader->isChecked() ? GuessKeyColumns(table_.rows.front()) : DefaultKeyColumns(kKeyColumnCount), keys_);
    tblRows->setColumnCount(kLeadColumns + preview_.columns);
    for (int c = 0; c < preview_.columns; ++c) {
        auto *box = new QComboBox(tblRows);
        box->setObjectName(QStringLiteral("cboColumn%1").arg(c + 1));
        // Each box lists every field in KeyColumn order, followed by text 4842; the index of a box
        // is read back as KeyColumn(index), so this relies on None coming right after the last
        // field.
        for (int f = 0; f < kKeyColumnCount; ++f)
            box->addItem(KeyColumnName(KeyColumn(f)));
        box->addItem(LoadText(4842));
        box->setCurrentIndex(int(preview_.mapping.value(c, KeyColumn::None)));
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_)
                refresh();
        });
        columnBoxes_ << box;
    }
    // The boxes are set once: the table deletes a cell's widget when it is set again.
    tblRows->setRowCount(1);
    for (int c = 0; c < columnBoxes_.size(); ++c)
        tblRows->setCellWidget(0, kLeadColumns + c, columnBoxes_[c]);
    refresh();
    // The row of boxes as high as a box.
    if (!columnBoxes_.isEmpty())
        tblRows->setRowHeight(0, columnBoxes_.front()->sizeHint().height());
    FitWindowToTable(this, tblRows, 600);
    // Rows left out are what the operator must look at: the first is brought
    // into view once the window is shown and the table knows its height.
    for (int r = 0; r < preview_.rows.size(); ++r) {
        // Only the first row in error is scrolled to; the break stops after it.
        if (preview_.rows[r].status == KeyImportRow::Status::Error) {
            QTimer::singleShot(0, this, [this, r] {
                tblRows->scrollToItem(tblRows->item(1 + r, 0), QAbstractItemView::PositionAtCenter);
            });
            break;
        }
    }
}

// One entry per file column, in column order, taken straight from the box's index.
KeyColumnMapping KeyCsvImportWindow::chosenMapping() const
{
    KeyColumnMapping mapping;
    for (const QComboBox *box : columnBoxes_)
        mapping << KeyColumn(box->currentIndex());
    return mapping;
}

// Changing the index emits currentIndexChanged, so the preview refreshes unless filling_ is set;
// column must be a valid box index.
void KeyCsvImportWindow::setColumn(int column, KeyColumn field)
{
    columnBoxes_.at(column)->setCurrentIndex(int(field));
}

bool KeyCsvImportWindow::updateExisting() const
{
    return optUpdate->isChecked();
}

// A wait cursor is shown during the rebuild, and updates are switched off while the items are
// replaced, so the table repaints only once.
void KeyCsvImportWindow::refresh()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool header = chkHeader->isChecked();
    preview_ = PreviewKeyImport(table_, header, chosenMapping(), keys_);

    QStringList headings = {LoadText(4848), LoadText(4849)};
    for (int c = 0; c < preview_.columns; ++c) {
        const QString name = header ? table_.rows.front().value(c) : QString();
        // A column without a heading is named by text 4841 with its 1-based number; column index 2
        // shows 4841 filled with 3.
        headings << (name.isEmpty() ? LoadText(4841).arg(c + 1) : name);
    }
    tblRows->setUpdatesEnabled(false);
    tblRows->setHorizontalHeaderLabels(headings);
    // Items are set only from row 1 on, so the widgets in row 0 survive every refresh.
    tblRows->setRowCount(1 + int(preview_.rows.size()));
    const QColor red(0xc0, 0x16, 0x1b);
    for (int r = 0; r < preview_.rows.size(); ++r) {
        const KeyImportRow &row = preview_.rows[r];
        QStringList cells = {QString::number(row.record), statusText(row)};
        cells << row.fields;
        for (int c = 0; c < kLeadColumns + preview_.columns; ++c) {
            // cells.value(c) gives an empty string for a column the row lacks, so short rows are
            // padded with blank cells.
            auto *item = new QTableWidgetItem(cells.value(c));
            if (row.status == KeyImportRow::Status::Error)
                item->setForeground(red);
            tblRows->setItem(1 + r, c, item);
        }
    }
    tblRows->resizeColumnsToContents();
    tblRows->setUpdatesEnabled(true);

    // New, updated, unchanged and error counts fill the four places of text 4846; a problem text
    // from the preview goes in front, and the label turns red.
    QString summary = LoadText(4846)
                          .arg(preview_.newCount)
                          .arg(preview_.updateCount)
                          .arg(preview_.unchangedCount)
                          .arg(preview_.errorCount);
    if (!preview_.problem.isEmpty())
        summary = preview_.problem + u' ' + summary;
    lblSummary->setText(summary);
    lblSummary->setStyleSheet(preview_.problem.isEmpty() ? QString() : QStringLiteral("color: #c0161b;"));
    // Three updates and no new keys still enable Import even when Skip is chosen; the caller then
    // finds that nothing changed.
    cmdImport->setEnabled(preview_.problem.isEmpty() && preview_.newCount + preview_.updateCount > 0);
    QApplication::restoreOverrideCursor();
}

// Returns nothing when the operator cancels the file dialog, the file cannot be read or holds only
// blank fields, the window is cancelled, or the import changes nothing.
std::optional<KeyCsvImport> AskKeyCsvImport(Prompter &prompter, const KeyList &keys, QWidget *parent,
                                            const std::function<void(QDialog &)> &showModal)
{
    const QString path = prompter.openFile(ExportFolder(), LoadText(4868) + QStringLiteral(" (*.csv *.txt);;") +
                                                               LoadText(106) + QStringLiteral(" (*)"));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.message(LoadText(4865) + QStringLiteral(" \"") + path + QStringLiteral("\"\r\n") + file.errorString(),
                         Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A read can fail after a successful open, so the error is checked again and gets the same
    // message.
    if (file.error() != QFileDevice::NoError) {
        prompter.message(LoadText(4865) + QStringLiteral(" \"") + path + QStringLiteral("\"\r\n") + file.errorString(),
                         Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return std::nullopt;
    }
    const CsvTable table = ReadCsvTable(bytes);
    // A file whose fields are all blank, such as lines of bare separators, is refused before the
    // window opens.
    bool anyRow = false;
    for (const QStringList &row : table.rows) {
        for (const QString &field : row)
            anyRow = anyRow || !field.trimmed().isEmpty();
    }
    if (!anyRow) {
        prompter.message(LoadText(4864) + QStringLiteral(" \"") + path + u'"', Prompter::Buttons::Ok,
                         Prompter::Icon::Warning);
        return std::nullopt;
    }

    KeyCsvImportWindow window(path, table, keys, parent);
    if (showModal)
        showModal(window);
    else
        window.exec();
    if (window.result() != QDialog::Accepted)
        return std::nullopt;
    const bool update = window.updateExisting();
    // The keys are built from the window's preview, with updates applied only when the update
    // option was chosen.
    const KeyList imported = ApplyKeyImport(keys, window.preview(), update);
    // When nothing changes, for example only existing keys while Skip is chosen, an information
    // message is shown and nothing is returned.
    if (imported == keys) {
        prompter.message(LoadText(4866), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return std::nullopt;
    }
    // The update count is reported as zero when existing keys were skipped.
    return KeyCsvImport{imported, window.preview().newCount, update ? window.preview().updateCount : 0};
}
