#include "warnings/frmVarovania.h"

#include "core/clock.h"
#include "core/prompter.h"
#include "core/sound.h"
#include "texts/load_text.h"
#include "warnings/warning_list.h"
#include "warnings/warnings_editing.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

template <typename T>
T *Named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace

frmVarovania::frmVarovania(Warnings &warnings, Prompter &prompter, Sound &sound, const Clock &clock, QWidget *parent,
                           std::function<QString(const QString &identifier)> holderOf)
    : QDialog(parent), warnings_(warnings), prompter_(prompter), sound_(sound), clock_(clock),
      holderOf_(std::move(holderOf))
{
    setObjectName(QStringLiteral("frmVarovania"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LoadText(3200));

    lstVarovania = Named<QTreeWidget>(this, "lstVarovania");
    lstVarovania->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstVarovania->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstVarovania->setMinimumSize(720, 260);
    lstVarovania->setRootIsDecorated(false);
    lstVarovania->setUniformRowHeights(true);
    lstVarovania->setHeaderLabels({LoadText(4510), LoadText(4511), LoadText(4512), LoadText(4513)});
    // The rows are sorted here, by time as a time; the heading only shows how.
    lstVarovania->header()->setSectionsClickable(true);
    lstVarovania->header()->setSortIndicatorShown(true);
    lstVarovania->header()->setStretchLastSection(true);
    connect(lstVarovania->header(), &QHeaderView::sectionClicked, this, &frmVarovania::sortBy);

    cmdVymazVarovanie = Named<QPushButton>(this, "cmdVymazVarovanie");
    cmdPridajVarovanie = Named<QPushButton>(this, "cmdPridajVarovanie");
    cmdZmenPoznamku = Named<QPushButton>(this, "cmdZmenPoznamku");
    cmdCancel = Named<QPushButton>(this, "cmdCancel");
    cmdVymazVarovanie->setText(LoadText(3201));
    cmdPridajVarovanie->setText(LoadText(3202));
    cmdZmenPoznamku->setText(LoadText(3203));
    cmdCancel->setText(LoadText(103));
    cmdCancel->setAutoDefault(false);

    l0 = Named<QLabel>(this, "l0");
    l0->setTextFormat(Qt::PlainText);
    l0->setText(LoadText(3204));
    txtNazovSuboruPreZvukovuSignalizaciu = Named<QLineEdit>(this, "txtNazovSuboruPreZvukovuSignalizaciu");
    txtNazovSuboruPreZvukovuSignalizaciu->setText(warnings_.WarningSound);
    cmdZmenNazovSuboru = Named<QPushButton>(this, "cmdZmenNazovSuboru");
    cmdZmenNazovSuboru->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdZmenNazovSuboru->setToolTip(LoadText(3211));
    cmdTestZvuku = Named<QPushButton>(this, "cmdTestZvuku");
    cmdTestZvuku->setText(LoadText(3205));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmdPridajVarovanie, cmdVymazVarovanie, cmdZmenPoznamku})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    auto *top = new QHBoxLayout;
    top->addWidget(lstVarovania, 1);
    top->addLayout(buttons);
    auto *soundRow = new QHBoxLayout;
    soundRow->addWidget(txtNazovSuboruPreZvukovuSignalizaciu, 1);
    soundRow->addWidget(cmdZmenNazovSuboru);
    soundRow->addWidget(cmdTestZvuku);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addWidget(l0);
    outer->addLayout(soundRow);

    connect(cmdPridajVarovanie, &QPushButton::clicked, this, &frmVarovania::addWarning);
    connect(cmdVymazVarovanie, &QPushButton::clicked, this, &frmVarovania::deleteWarnings);
    connect(cmdZmenPoznamku, &QPushButton::clicked, this, &frmVarovania::changeNote);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdZmenNazovSuboru, &QPushButton::clicked, this, &frmVarovania::chooseSoundFile);
    connect(cmdTestZvuku, &QPushButton::clicked, this, [this] { sound_.play(warnings_.alarmSoundFile(), false); });
    // The sound setting follows every change of the field at once.
    connect(txtNazovSuboruPreZvukovuSignalizaciu, &QLineEdit::textChanged, this,
            [this](const QString &text) { warnings_.setWarningSound(text); });

    refill();
    setFixedSize(sizeHint());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

namespace {
constexpr int kIdentifierColumn = int(WarningColumn::Identifier);
}

void frmVarovania::refill()
{
    QVector<WarningRow> rows = WarningRows(warnings_.list, holderOf_);
    SortWarningRows(rows, sortColumn_, sortOrder_);
    lstVarovania->clear();
    QList<QTreeWidgetItem *> items;
    for (const WarningRow &row : rows) {
        auto *item = new QTreeWidgetItem;
        for (int column = 0; column < kWarningColumns; ++column)
            item->setText(column, WarningCellText(row, WarningColumn(column)));
        items << item;
    }
    lstVarovania->addTopLevelItems(items);
    lstVarovania->header()->setSortIndicator(int(sortColumn_), sortOrder_);
    for (int column = 0; column + 1 < kWarningColumns; ++column)
        lstVarovania->resizeColumnToContents(column);
}

void frmVarovania::sortBy(int column)
{
    const WarningColumn chosen = WarningColumn(column);
    sortOrder_ = chosen == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = chosen;
    QStringList selected;
    for (const QTreeWidgetItem *item : lstVarovania->selectedItems())
        selected << item->text(kIdentifierColumn);
    refill();
    selectIdentifiers(selected);
}

QStringList frmVarovania::selectedLines() const
{
    // The editing steps know a warning by its line: identifier, blank, note.
    QStringList lines;
    for (int i = 0; i < lstVarovania->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstVarovania->topLevelItem(i);
        if (item->isSelected())
            lines << item->text(kIdentifierColumn) + ' ' + item->text(int(WarningColumn::Note));
    }
    return lines;
}

void frmVarovania::selectIdentifiers(const QStringList &identifiers)
{
    lstVarovania->clearSelection();
    for (int i = 0; i < lstVarovania->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstVarovania->topLevelItem(i);
        if (identifiers.contains(item->text(kIdentifierColumn))) {
            if (!lstVarovania->currentItem() || !lstVarovania->currentItem()->isSelected())
                lstVarovania->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

void frmVarovania::addWarning()
{
    const QString added = AddWarning(warnings_, prompter_, clock_.now());
    if (added.isEmpty())
        return;
    refill();
    selectIdentifiers({added});
}

void frmVarovania::deleteWarnings()
{
    if (DeleteWarnings(warnings_, prompter_, selectedLines()))
        refill();
}

void frmVarovania::changeNote()
{
    const QString line = ChangeWarningNote(warnings_, prompter_, selectedLines());
    if (line.isEmpty())
        return;
    refill();
    selectIdentifiers({line.left(16)});
}

void frmVarovania::chooseSoundFile()
{
    const QString current = txtNazovSuboruPreZvukovuSignalizaciu->text().trimmed();
    // Sound files copied from Windows often carry an upper-case extension.
    const QString chosen = prompter_.openFile(current.isEmpty() ? QStringLiteral("*.wav") : current,
                                              LoadText(3211) + QStringLiteral(" (*.wav *.WAV)"));
    if (!chosen.isEmpty())
        txtNazovSuboruPreZvukovuSignalizaciu->setText(chosen);
}
