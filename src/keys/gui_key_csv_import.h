#pragma once

#include "keys/key_csv_import.h"

#include <QDialog>
#include <QVector>
#include <functional>
#include <optional>

class Prompter;

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The preview of a key import: the file's encoding and separator, its rows
// with what each becomes (errors in red with the reason), one box per column
// to choose the key field it fills, and the choice for keys already on the
// lock. Accepting it imports what the preview shows.
class KeyCsvImportWindow : public QDialog {
    Q_OBJECT
public:
    KeyCsvImportWindow(const QString &path, const CsvTable &table, const KeyList &keys, QWidget *parent = nullptr);

    const KeyImportPreview &preview() const { return preview_; }
    bool updateExisting() const;
    // Maps file column `column` to a key field, as the operator's choice in its box does.
    void setColumn(int column, KeyColumn field);

    QLabel *lblFile;
    QLabel *lblFormat;
    QCheckBox *chkHeader;
    QTableWidget *tblRows;
    QRadioButton *optUpdate;
    QRadioButton *optSkip;
    QLabel *lblSummary;
    QPushButton *cmdImport;
    QPushButton *cmdCancel;

private:
    void refresh();
    KeyColumnMapping chosenMapping() const;

    CsvTable table_;
    KeyList keys_;
    KeyImportPreview preview_;
    QVector<QComboBox *> columnBoxes_;
    bool filling_ = false;
};

// What an accepted import makes of the lock's keys.
struct KeyCsvImport {
    KeyList keys;
    int added = 0;
    int updated = 0;
};

// Import keys from CSV: asks for the file, reads it, shows the preview and
// gives the keys after the import; nothing when the operator cancels or the
// file gives nothing (the reason has been shown).
std::optional<KeyCsvImport> AskKeyCsvImport(Prompter &prompter, const KeyList &keys, QWidget *parent,
                                            const std::function<void(QDialog &)> &showModal);
