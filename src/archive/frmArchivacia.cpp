/*
 * A modal dialog with four buttons: three hand the current lock, the prompter, a clock and the
 * settings paths to the archive, restore and text-export routines, and the fourth rejects. Archive
 * and restore close the dialog through accept only when their routine reports success; the export
 * leaves it open either way.
 */
#include "archive/frmArchivacia.h"

#include "archive/key_list_export.h"
#include "archive/lock_archive.h"
#include "core/app_context.h"
#include "storage/current_lock.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Passed to the archive routines as their busy callback; each on must be followed by an off,
// because Qt stacks override cursors and restoreOverrideCursor removes only one.
void setBusy(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace

frmArchivacia::frmArchivacia(AppContext &ctx, CurrentLock &lock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ctx_(ctx), lock_(lock)
{
    setObjectName("frmArchivacia");
    setModal(true);
    setWindowTitle(LoadText(3791));
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    setStyleSheet("frmArchivacia { background: #0b2a6b; }"
                  "QPushButton { min-height: 28px; }");

    // Auto-default is off so that a focused button does not become the dialog's default for Enter.
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    cmdArchivujUdajeZamku = button("cmdArchivujUdajeZamku", LoadText(1300));
    cmdAktualizujZamokZArchivu = button("cmdAktualizujZamokZArchivu", LoadText(1301));
    cmdTxtExport = button("cmdTxtExport", LoadText(3790));
    cmdCancel = button("cmdCancel", LoadText(103));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(12);
    layout->addWidget(cmdArchivujUdajeZamku);
    layout->addWidget(cmdAktualizujZamokZArchivu);
    layout->addWidget(cmdTxtExport);
    layout->addSpacing(10);
    layout->addWidget(cmdCancel);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Esc closes the window through QDialog::reject, as the Back button does.
    connect(cmdArchivujUdajeZamku, &QPushButton::clicked, this, [this] { cmdArchivujUdajeZamku_Click(); });
    connect(cmdAktualizujZamokZArchivu, &QPushButton::clicked, this, [this] { cmdAktualizujZamokZArchivu_Click(); });
    connect(cmdTxtExport, &QPushButton::clicked, this, [this] { cmdTxtExport_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

const Clock &frmArchivacia::clock() const
{
    // The context's clock when it has one; otherwise the member system clock, which lives as long
    // as the dialog.
    return ctx_.clock ? *ctx_.clock : static_cast<const Clock &>(systemClock_);
}

void frmArchivacia::cmdArchivujUdajeZamku_Click()
{
    // The work file is Archiv.tmp in the program folder, the same name the start-up's stale-copy
    // cleanup accepts.
    LockArchiveContext context{*ctx_.prompter, clock(), ctx_.SettingsFile, ctx_.AppDir + "Archiv.tmp",
                               lock_,          setBusy, lockRestored,      ctx_.DatabaseDir};
    if (ArchiveCurrentLock(context))
        accept();
}

void frmArchivacia::cmdAktualizujZamokZArchivu_Click()
{
    LockArchiveContext context{*ctx_.prompter, clock(), ctx_.SettingsFile, ctx_.AppDir + "Archiv.tmp",
                               lock_,          setBusy, lockRestored,      ctx_.DatabaseDir};
    if (RestoreCurrentLock(context))
        accept();
}

void frmArchivacia::cmdTxtExport_Click()
{
    ExportKeyListText(*ctx_.prompter, clock(), ctx_.SettingsFile, lock_);
}
