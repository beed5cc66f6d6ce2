/*
 * Dialog that browses the lock database one group at a time; db_ does the file work and the list
 * mirrors db_.entries() row for row. Buttons, a double-click and the Delete and F4 keys call
 * handlers that act on the selected entries through db_ and then refill the list, choosing which
 * row to select. A lock shown from the list or found by the key search is left in
 * NazovSuboruZamkov and the dialog is accepted. The list is first filled on the first show, and a
 * 200 ms timer re-evaluates the buttons. A ChangeFollower on the current group's folder triggers
 * FollowDisk, which picks up changes made by other PCs. The openLockProperties, openKeySearch and
 * runImport hooks are set here to the real actions; an empty openKeySearch or runImport disables
 * its button.
 */
#include "database/frmDatabazaZamkov.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "database/frmHladajKluc.h"
#include "database/lock_import.h"
#include "storage/change_follower.h"
#include "storage/frmUdajeOZamku.h"
#include "storage/gui_window_placement.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton *makeButton(QWidget *parent, const char *objectName, int text)
{
    auto *b = new QPushButton(LoadText(text), parent);
    b->setObjectName(QLatin1String(objectName));
    return b;
}

} // namespace

frmDatabazaZamkov::frmDatabazaZamkov(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx), db_(ctx)
{
    setObjectName("frmDatabazaZamkov");
    setWindowTitle(LoadText(1600));
    // The title bar keeps no help, minimise or maximise button.
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    if (parent)
        setWindowIcon(parent->windowIcon());

    lblRelativnaAdresa_ = new QLabel(this);
    lblRelativnaAdresa_->setObjectName("lblRelativnaAdresa");
    // A deep group path must not widen the window.
    lblRelativnaAdresa_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblRelativnaAdresa_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRelativnaAdresa_->setTextFormat(Qt::PlainText);

    lstObsahSkupiny_ = new QListWidget(this);
    lstObsahSkupiny_->setObjectName("lstObsahSkupiny");
    lstObsahSkupiny_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstObsahSkupiny_->setMinimumSize(340, 320);

    cmdUkazSkupinuAleboZamok_ = makeButton(this, "cmdUkazSkupinuAleboZamok", 1608);
    cmdVlastnostiZamku_ = makeButton(this, "cmdVlastnostiZamku", 1602);
    cmdNovyZamok_ = makeButton(this, "cmdNovyZamok", 1603);
    cmdVytvorNovuSkupinu_ = makeButton(this, "cmdVytvorNovuSkupinu", 1604);
    cmdPremenovat_ = makeButton(this, "cmdPremenovat", 1605);
    cmdVymazSkupinuAleboZamok_ = makeButton(this, "cmdVymazSkupinuAleboZamok", 1606);
    cmdHladajKluc_ = makeButton(this, "cmdHladajKluc", 1601);
    cmdImportuj_ = makeButton(this, "cmdImportuj", 1607);
    cmdCancel_ = makeButton(this, "cmdCancel", 103);
    cmdUkazSkupinuAleboZamok_->setDefault(true);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdUkazSkupinuAleboZamok_);
    buttons->addWidget(cmdVlastnostiZamku_);
    buttons->addSpacing(12);
    buttons->addWidget(cmdNovyZamok_);
    buttons->addWidget(cmdVytvorNovuSkupinu_);
    buttons->addWidget(cmdPremenovat_);
    buttons->addWidget(cmdVymazSkupinuAleboZamok_);
    buttons->addSpacing(12);
    buttons->addWidget(cmdHladajKluc_);
    buttons->addWidget(cmdImportuj_);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel_);

    auto *left = new QVBoxLayout;
    left->addWidget(lblRelativnaAdresa_);
    left->addWidget(lstObsahSkupiny_, 1);

    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    connect(cmdUkazSkupinuAleboZamok_, &QPushButton::clicked, this, [this] { cmdUkazSkupinuAleboZamok_Click(); });
    // A double-click does the same as the default button.
    connect(lstObsahSkupiny_, &QListWidget::itemDoubleClicked, this, [this] { cmdUkazSkupinuAleboZamok_Click(); });
    connect(cmdVlastnostiZamku_, &QPushButton::clicked, this, [this] { cmdVlastnostiZamku_Click(); });
    connect(cmdNovyZamok_, &QPushButton::clicked, this, [this] { cmdNovyZamok_Click(); });
    connect(cmdVytvorNovuSkupinu_, &QPushButton::clicked, this, [this] { cmdVytvorNovuSkupinu_Click(); });
    connect(cmdPremenovat_, &QPushButton::clicked, this, [this] { cmdPremenovat_Click(); });
    connect(cmdVymazSkupinuAleboZamok_, &QPushButton::clicked, this, [this] { cmdVymazSkupinuAleboZamok_Click(); });
    connect(cmdHladajKluc_, &QPushButton::clicked, this, [this] {
        if (openKeySearch)
            openKeySearch();
    });
    connect(cmdImportuj_, &QPushButton::clicked, this, [this] {
        if (runImport)
            runImport();
    });
    // Cancel rejects the dialog. Only showing a lock and the key search accept it.
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstObsahSkupiny_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtonStates(); });

    openLockProperties = [this](const QString &lockFile) {
        frmUdajeOZamku dialog(ctx_, this);
        dialog.NazovSuboruZamkov = lockFile;
        dialog.exec();
    };

    // A lock chosen in the search closes this dialog as accepted with that lock, just as showing
    // it from the list does.
    openKeySearch = [this] {
        frmHladajKluc search(ctx_, this);
        search.exec();
        if (!search.chosenLockFile().isEmpty()) {
            NazovSuboruZamkov = search.chosenLockFile();
            accept();
        }
    };
    runImport = [this] { cmdImportuj_Click(); };

    // The window sees Delete and F4 before whichever control has the focus.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // The timer catches changes that raise no signal, such as openKeySearch or runImport being set
    // or cleared after construction.
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName("Timer1");
    Timer1_->setInterval(200);
    connect(Timer1_, &QTimer::timeout, this, [this] { UpdateButtonStates(); });
    Timer1_->start();
    UpdateButtonStates();

    // Another PC adds, renames and deletes locks in a shared database.
    follower_ = new ChangeFollower(this);
    connect(follower_, &ChangeFollower::checkNow, this, [this] { FollowDisk(); });
}

void frmDatabazaZamkov::FollowDisk()
{
    const QWidget *modal = QApplication::activeModalWidget();
    // While opened_ is false the list has never been filled, so there is nothing to keep in step.
    if (!opened_ || (modal && modal != this))
        return; // a question or a dialog of this window is open
    // Selection and the current item are remembered by text because refill rebuilds every item. An
    // entry renamed or removed elsewhere simply loses its selection.
    QSet<QString> selected;
    for (const QListWidgetItem *item : lstObsahSkupiny_->selectedItems())
        selected.insert(item->text());
    const QString current = lstObsahSkupiny_->currentItem() ? lstObsahSkupiny_->currentItem()->text() : QString();
    const int scrolled = lstObsahSkupiny_->verticalScrollBar()->value();
    // Nothing changed on disk: the list, its selection and its scroll stay untouched.
    if (!db_.RefreshIfChanged())
        return;
    refill();
    for (int row = 0; row < lstObsahSkupiny_->count(); ++row) {
        QListWidgetItem *item = lstObsahSkupiny_->item(row);
        if (item->text() == current)
            lstObsahSkupiny_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        item->setSelected(selected.contains(item->text()));
    }
    // The scroll position is restored only after the new items exist.
    lstObsahSkupiny_->verticalScrollBar()->setValue(scrolled);
    UpdateButtonStates();
}

void frmDatabazaZamkov::showEvent(QShowEvent *event)
{
    if (!opened_) {
        opened_ = true;
        // openOn starts db_ from the lock named in NazovSuboruZamkov and returns the row refill
        // selects. Later shows keep the list as it is.
        refill(db_.openOn(NazovSuboruZamkov));
        CentreOnScreenOf(this, parentWidget());
    }
    QDialog::showEvent(event);
}

bool frmDatabazaZamkov::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Delete and F4 are taken here from every child, so no list or button ever receives them;
        // other keys pass on.
        if (key == Qt::Key_Delete) {
            cmdVymazSkupinuAleboZamok_Click();
            return true;
        }
        if (key == Qt::Key_F4) {
            cmdVlastnostiZamku_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmDatabazaZamkov::setRelativnyAdresarAktualnejSkupiny(const QString &relative)
{
    // Only db_ changes; the list shows the new group at the next refill.
    db_.RelativnyAdresarAktualnejSkupiny = relative;
}

void frmDatabazaZamkov::FillGroupList()
{
    db_.FillGroupList();
    refill();
}

void frmDatabazaZamkov::refill(int selectIndex)
{
    // The items are rebuilt in db_.entries() order, which selectedEntries relies on to map rows
    // back to entries.
    lstObsahSkupiny_->clear();
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon lockIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon parentIcon = style()->standardIcon(QStyle::SP_FileDialogToParent);
    for (const GroupEntry &e : db_.entries()) {
        // Any kind other than a lock or a group gets the parent icon.
        const QIcon &icon = e.kind == GroupEntry::Kind::Lock    ? lockIcon
                            : e.kind == GroupEntry::Kind::Group ? groupIcon
                                                                : parentIcon;
        lstObsahSkupiny_->addItem(new QListWidgetItem(icon, e.text));
    }
    // Groups are written with "\\" before every level, as in the list.
    QString shownPath = db_.RelativnyAdresarAktualnejSkupiny;
    shownPath.replace(u'/', u'\\');
    lblRelativnaAdresa_->setText(shownPath);
    lblRelativnaAdresa_->setToolTip(shownPath);
    // Paints the label at once, without waiting for the event loop.
    lblRelativnaAdresa_->repaint();
    // Each refill points the follower at the current group's folder, since the shown group may
    // have changed.
    if (follower_)
        follower_->follow({db_.groupDir()});
    // An out-of-range index, including -1, leaves no row selected.
    if (selectIndex >= 0 && selectIndex < lstObsahSkupiny_->count()) {
        lstObsahSkupiny_->setCurrentRow(selectIndex, QItemSelectionModel::ClearAndSelect);
        lstObsahSkupiny_->scrollToItem(lstObsahSkupiny_->item(selectIndex));
    }
    UpdateButtonStates();
}

QVector<GroupEntry> frmDatabazaZamkov::selectedEntries() const
{
    QVector<GroupEntry> selected;
    const auto &entries = db_.entries();
    // Bounded by both the list and entries, so a list out of step with db_ yields only the rows
    // both have.
    for (int row = 0; row < lstObsahSkupiny_->count() && row < entries.size(); ++row) {
        if (lstObsahSkupiny_->item(row)->isSelected())
            selected.push_back(entries[row]);
    }
    return selected;
}

void frmDatabazaZamkov::UpdateButtonStates()
{
    const QVector<GroupEntry> selected = selectedEntries();
    // Rename needs exactly one entry, delete needs at least one, and properties needs exactly one
    // lock.
    cmdPremenovat_->setEnabled(selected.size() == 1);
    cmdVymazSkupinuAleboZamok_->setEnabled(!selected.isEmpty());
    cmdVlastnostiZamku_->setEnabled(selected.size() == 1 && selected.front().kind == GroupEntry::Kind::Lock);
    cmdHladajKluc_->setEnabled(bool(openKeySearch));
    cmdImportuj_->setEnabled(bool(runImport));
}

void frmDatabazaZamkov::cmdUkazSkupinuAleboZamok_Click()
{
    const QVector<GroupEntry> selected = selectedEntries();
    if (selected.size() != 1)
        return;
    // For a lock, show returns its file and the dialog closes. Otherwise db_ has moved into a
    // group or to the parent, and the list is refilled to show it.
    if (const auto lockFile = db_.show(selected.front())) {
        NazovSuboruZamkov = *lockFile;
        accept();
        return;
    }
    refill();
}

void frmDatabazaZamkov::cmdNovyZamok_Click()
{
    const auto created = db_.newLock();
    // The new lock must be selected before cmdVlastnostiZamku_Click, which works only on the
    // selection.
    refill(created ? db_.findEntry(*created) : -1);
    if (created)
        cmdVlastnostiZamku_Click();
    // Enter then opens the new lock, as the default button says, rather
    // than pressing the focused New lock again.
    lstObsahSkupiny_->setFocus();
}

void frmDatabazaZamkov::cmdVytvorNovuSkupinu_Click()
{
    // The list is refilled only when a group was actually created.
    if (db_.newGroup())
        refill();
    lstObsahSkupiny_->setFocus();
}

void frmDatabazaZamkov::cmdPremenovat_Click()
{
    const QVector<GroupEntry> selected = selectedEntries();
    if (selected.size() != 1)
        return;
    if (const auto renamed = db_.rename(selected.front())) {
        refill(db_.findEntry(*renamed));
        // The button loses the focus while the list refills; Enter must open
        // the renamed entry, as the default button says.
        lstObsahSkupiny_->setFocus();
    }
}

void frmDatabazaZamkov::cmdVymazSkupinuAleboZamok_Click()
{
    int firstSelected = -1;
    // The first selected row is found before remove changes the entries.
    for (int row = 0; row < lstObsahSkupiny_->count() && firstSelected < 0; ++row) {
        if (lstObsahSkupiny_->item(row)->isSelected())
            firstSelected = row;
    }
    if (db_.remove(selectedEntries())) {
        // The entry after the deleted ones takes their place, with the focus.
        refill(std::min(firstSelected, int(db_.entries().size()) - 1));
        lstObsahSkupiny_->setFocus();
    }
}

void frmDatabazaZamkov::cmdVlastnostiZamku_Click()
{
    const QVector<GroupEntry> selected = selectedEntries();
    if (selected.size() != 1 || selected.front().kind != GroupEntry::Kind::Lock)
        return;
    if (openLockProperties)
        openLockProperties(db_.pathOf(selected.front()));
}

void frmDatabazaZamkov::cmdImportuj_Click()
{
    // No initial name; the filter comes from ImportFileFilter.
    const QString file = ctx_.prompter->openFile(QString(), ImportFileFilter());
    if (file.isEmpty())
        return;
    ImportHooks hooks;
    QElapsedTimer shown;
    hooks.progress = [this, &shown](const QString &text, int key, int keyCount) {
        // Thousands of keys: the label shows the count a few times a second,
        // and always the first and the last key.
        if (key != 1 && key != keyCount && shown.isValid() && shown.elapsed() < 40)
            return;
        shown.start();
        lblRelativnaAdresa_->setText(text);
        lblRelativnaAdresa_->repaint();
    };
    // Override cursors stack in Qt, so every on must be matched by an off.
    hooks.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // Locks are imported into the group shown now. FillGroupList then rereads db_ and refills the
    // list so that they appear.
    LockImport(ctx_, hooks).run(file, db_.groupDir());
    FillGroupList();
}
