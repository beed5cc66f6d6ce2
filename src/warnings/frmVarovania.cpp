/*
 * Lets the operator edit the warnings and the alarm sound. The buttons hand their work to
 * AddWarning, DeleteWarnings and ChangeWarningNote, which take the warnings, the prompter and the
 * selected lines. Each step that reports a change is followed by refill, which rebuilds the table
 * from the warnings list, and the touched warning is selected again. The sound field writes into
 * the warnings object on every edit, and the test button plays whatever file the alarm would use.
 */
#include "warnings/frmVarovania.h"

#include "core/clock.h"
#include "core/prompter.h"
#include "core/sound.h"
#include "texts/load_text.h"
#include "warnings/warning_list.h"
#include "warnings/warnings_editing.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Makes a child widget and gives it its object name in one step.
template <typename T> T *Named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

frmVarovania::frmVarovania(Warnings &warnings, Prompter &prompter, Sound &sound, const Clock &clock, QWidget *parent,
                           std::function<QString(const QString &identifier)> holderOf)
    : QDialog(parent), warnings_(warnings), prompter_(prompter), sound_(sound), clock_(clock),
      holderOf_(std::move(holderOf))
{
    setObjectName(QStringLiteral("frmVarovania"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LoadText(3200));

    // In the order of the identifiers until a heading is clicked.
    lstVarovania = new WarningTable(WarningColumn::Identifier, Qt::AscendingOrder, this);
    lstVarovania->setObjectName(QStringLiteral("lstVarovania"));
    lstVarovania->setMinimumSize(720, 260);

    cmdVymazVarovanie = Named<QPushButton>(this, "cmdVymazVarovanie");
    cmdPridajVarovanie = Named<QPushButton>(this, "cmdPridajVarovanie");
    cmdZmenPoznamku = Named<QPushButton>(this, "cmdZmenPoznamku");
    cmdCancel = Named<QPushButton>(this, "cmdCancel");
    cmdVymazVarovanie->setText(LoadText(3201));
    cmdPridajVarovanie->setText(LoadText(3202));
    cmdZmenPoznamku->setText(LoadText(3203));
    cmdCancel->setText(LoadText(103));
    // Focus on Back does not make it the default button, so Enter does not close the dialog just
    // because Back has focus.
    cmdCancel->setAutoDefault(false);

    l0 = Named<QLabel>(this, "l0");
    l0->setTextFormat(Qt::PlainText);
    l0->setText(LoadText(3204));
    txtNazovSuboruPreZvukovuSignalizaciu = Named<QLineEdit>(this, "txtNazovSuboruPreZvukovuSignalizaciu");
    // Filled before the textChanged connection below, so this initial text is not written back as
    // a change.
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
    connect(cmdTestZvuku, &QPushButton::clicked, this, [this] {
        // A chosen file that cannot be played gives the built-in sound: the
        // test says so, or the operator would think the file works.
        const QString chosen = warnings_.WarningSound.trimmed();
        const QString played = warnings_.alarmSoundFile();
        // The note appears only when a file was set and something else is played; an empty field
        // plays without a note.
        if (!chosen.isEmpty() && played != chosen)
            prompter_.message(LoadText(4769).arg(chosen), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        // Plays once; the alarm passes true for its loop.
        sound_.play(played, false);
    });
    // The sound setting follows every change of the field at once.
    connect(txtNazovSuboruPreZvukovuSignalizaciu, &QLineEdit::textChanged, this,
            [this](const QString &text) { warnings_.setWarningSound(text); });

    // Filled before the size is fixed, so the layout's size hint already counts the rows.
    refill();
    setFixedSize(sizeHint());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmVarovania::refill()
{
    // Rebuilding drops the selection; each caller selects the warning it changed again.
    lstVarovania->setRows(WarningRows(warnings_.list, holderOf_));
}

QStringList frmVarovania::selectedLines() const
{
    // The editing steps know a warning by its line: identifier, blank, note.
    QStringList lines;
    // Lines follow the table's order, not the order of selection.
    for (int i = 0; i < lstVarovania->topLevelItemCount(); ++i)
        if (lstVarovania->topLevelItem(i)->isSelected())
            lines << lstVarovania->identifierAt(i) + ' ' + lstVarovania->noteAt(i);
    return lines;
}

void frmVarovania::addWarning()
{
    const QString added = AddWarning(warnings_, prompter_, clock_.now());
    // An empty identifier means nothing was added, so the table stays as it was.
    if (added.isEmpty())
        return;
    refill();
    lstVarovania->selectIdentifiers({added});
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
    // The first 16 characters of the returned line are taken as the identifier to select again.
    lstVarovania->selectIdentifiers({line.left(16)});
}

void frmVarovania::chooseSoundFile()
{
    // The current name, trimmed, is where the file chooser starts; an empty field starts it on
    // "*.wav".
    const QString current = txtNazovSuboruPreZvukovuSignalizaciu->text().trimmed();
    // Sound files copied from Windows often carry an upper-case extension.
    const QString chosen = prompter_.openFile(current.isEmpty() ? QStringLiteral("*.wav") : current,
                                              LoadText(3211) + QStringLiteral(" (*.wav *.WAV)"));
    // A cancelled choice leaves the field alone; a chosen one goes through textChanged and so into
    // the warnings' sound setting.
    if (!chosen.isEmpty())
        txtNazovSuboruPreZvukovuSignalizaciu->setText(chosen);
}
