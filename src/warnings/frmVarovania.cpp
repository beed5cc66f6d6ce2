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
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

frmVarovania::frmVarovania(Warnings &warnings, Prompter &prompter, Sound &sound, const Clock &clock, QWidget *parent)
    : QDialog(parent), warnings_(warnings), prompter_(prompter), sound_(sound), clock_(clock)
{
    setObjectName(QStringLiteral("frmVarovania"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LoadText(3200));

    lstVarovania = Named<QListWidget>(this, "lstVarovania");
    lstVarovania->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstVarovania->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstVarovania->setMinimumSize(560, 260);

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

void frmVarovania::refill()
{
    lstVarovania->clear();
    lstVarovania->addItems(SortedAsText(warnings_.listLines()));
}

QStringList frmVarovania::selectedLines() const
{
    QStringList lines;
    for (int i = 0; i < lstVarovania->count(); ++i) {
        if (lstVarovania->item(i)->isSelected())
            lines << lstVarovania->item(i)->text();
    }
    return lines;
}

void frmVarovania::selectIdentifier(const QString &identifier)
{
    for (int i = 0; i < lstVarovania->count(); ++i) {
        QListWidgetItem *item = lstVarovania->item(i);
        if (item->text().left(16) == identifier) {
            lstVarovania->clearSelection();
            lstVarovania->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}

void frmVarovania::addWarning()
{
    const QString added = AddWarning(warnings_, prompter_, clock_.now());
    if (added.isEmpty())
        return;
    refill();
    selectIdentifier(added);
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
    for (int i = 0; i < lstVarovania->count(); ++i) {
        if (lstVarovania->item(i)->isSelected())
            lstVarovania->item(i)->setText(line);
    }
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
