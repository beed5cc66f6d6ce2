/*
 * Connects the key list of the window to every edit of the current lock's keys: adding a series,
 * properties, deleting, clipboard copy, cut and paste, and CSV import and export. Each edit first
 * changes lock_.keys, then calls SaveUdajeZamku to write the lock, then VypisKluce to rebuild the
 * list and to point the change follower at the lock file and its folder. The follower's checkNow
 * signal leads to FollowDisk, which takes in changes from disk and puts back the selection, the
 * current line and the scroll position. Key presses and right clicks reach the operations through
 * the event filter, and every modal dialog goes through runModal, so a ModalRunner can stand in
 * for exec().
 */
#include "keys/gui_key_list_editor.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "keys/clipboard_format.h"
#include "keys/gui_key_csv_import.h"
#include "keys/gui_key_line_delegate.h"
#include "keys/key_csv_export.h"
#include "storage/change_follower.h"
#include "storage/csv_file.h"
#include "storage/csv_save_dialog.h"
#include "storage/current_lock.h"
#include "storage/export_folder.h"
#include "storage/lock_history.h"
#include "texts/load_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>

namespace {

// The hourglass for the length of an operation; can be lifted around a question.
class BusyPointer {
public:
    // The pointer is on from construction, and the destructor lifts it if it is still on, so an
    // early return cannot leave the hourglass showing.
    BusyPointer() { set(true); }
    ~BusyPointer() { set(false); }
    void set(bool on)
    {
        // The override cursor is a stack, so this guard keeps it balanced: a second set(true)
        // pushes nothing more, and set(false) while already off restores nothing.
        if (on == on_)
            return;
        on_ = on;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

private:
    bool on_ = false;
};

} // namespace

// The editor is parented to the window, so it is destroyed with the window. The three buttons may
// be null, and each one is connected only when it is given.
KeyListEditor::KeyListEditor(AppContext &ctx, CurrentLock &lock, QListWidget *lstKluceNaZamku, QLabel *lblPocetKlucov,
                             QAbstractButton *cmdPridajKluc, QAbstractButton *cmdVymazKluc,
                             QAbstractButton *cmdZmenPoznamku, QWidget *window)
    : QObject(window), ctx_(ctx), lock_(lock), list_(lstKluceNaZamku), countLabel_(lblPocetKlucov), window_(window),
      questions_(ctx, window), follower_(new ChangeFollower(this))
{
    // From here on, the lock's save asks about conflicts and gone files through this editor's
    // questions. The pointer stays valid only as long as this editor lives.
    lock_.questions = &questions_;
    connect(follower_, &ChangeFollower::checkNow, this, [this] { FollowDisk(); });

    // The lines are put in order by VypisKluce, so the list itself does not sort.
    list_->setSortingEnabled(false);
    // The identifier stays in view at the right edge however long the note.
    list_->setItemDelegate(new KeyLineDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->installEventFilter(this);
    // Key presses arrive at the list itself, but mouse presses arrive at its viewport, so both
    // have to be filtered.
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { KeyProperties(); });

    if (cmdPridajKluc)
        connect(cmdPridajKluc, &QAbstractButton::clicked, this, [this] { AddKeys(); });
    if (cmdVymazKluc)
        connect(cmdVymazKluc, &QAbstractButton::clicked, this, [this] { DeleteKeys(); });
    if (cmdZmenPoznamku)
        connect(cmdZmenPoznamku, &QAbstractButton::clicked, this, [this] { KeyProperties(); });

    // The popup of the key list keeps its design captions in every language.
    mnuEdit = new QMenu(window ? window : list_);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    // Each action gets its object name from `name`, so it can be found by name. Its caption is
    // fixed text and is not loaded for the current language.
    auto addItem = [this](const char *name, const QString &caption, const QKeySequence &shortcut) {
        QAction *action = mnuEdit->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty()) {
            // Shown in the menu only; the list handles the keys itself, so
            // that each operation runs once per key press.
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        return action;
    };
    mnuEditKopiruj = addItem("mnuEditKopiruj", QStringLiteral("Kopiruj"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditKopirujVymaz =
        addItem("mnuEditKopirujVymaz", QStringLiteral("Kopiruj+Vymaž"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditVloz = addItem("mnuEditVloz", QStringLiteral("Vlož"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEditVymaz = addItem("mnuEditVymaz", QStringLiteral("Vymaž"), QKeySequence());
    connect(mnuEditKopiruj, &QAction::triggered, this, [this] { CopyKeys(); });
    connect(mnuEditKopirujVymaz, &QAction::triggered, this, [this] { CutKeys(); });
    connect(mnuEditVloz, &QAction::triggered, this, [this] { PasteKeys(); });
    connect(mnuEditVymaz, &QAction::triggered, this, [this] { DeleteKeys(); });
}

bool KeyListEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key, so the list does not act on it as well. Any other key, and
    // C, X or V without Ctrl, passes on to the list as usual.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        switch (key->key()) {
        case Qt::Key_Insert:
            AddKeys();
            return true;
        case Qt::Key_F4:
            KeyProperties();
            return true;
        case Qt::Key_Delete:
            DeleteKeys();
            return true;
        case Qt::Key_C:
            if (ctrl) {
                CopyKeys();
                return true;
            }
            break;
        case Qt::Key_X:
            if (ctrl) {
                CutKeys();
                return true;
            }
            break;
        case Qt::Key_V:
            if (ctrl) {
                PasteKeys();
                return true;
            }
            break;
        default:
            break;
        }
    }
    // The press is swallowed, so the right click neither moves the current item nor changes the
    // selection.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // The selection stays as it is: the menu acts on it.
            mnuEdit->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyListEditor::runModal(QDialog &dialog)
{
    if (showModal_)
        showModal_(dialog);
    else
        dialog.exec();
}

void KeyListEditor::VypisKluce()
{
    const QString file = lock_.NazovSuboruZamkov;
    // When the lock has no file name, an empty list is passed to the follower.
    follower_->follow(file.isEmpty() ? QStringList() : QStringList{file, QFileInfo(file).absolutePath()});

    const QStringList lines = SortedKeyLines(lock_.keys);
    // Updates stay off while the list is refilled and marked, so the rows are painted once with
    // their warning marks already set.
    list_->setUpdatesEnabled(false);
    list_->clear();
    list_->addItems(lines);
    MarkWarnedKeys();
    list_->setUpdatesEnabled(true);
    ShowKeyCount();
}

void KeyListEditor::MarkWarnedKeys()
{
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem *item = list_->item(i);
        // The identifier is taken as the last 16 characters of the line with the spaces trimmed
        // off. When isWarned is not set, every row is unmarked.
        const bool warned = isWarned && isWarned(item->text().right(16).trimmed());
        item->setData(KeyLineDelegate::WarnedRole, warned);
    }
}

bool KeyListEditor::SaveUdajeZamku()
{
    // The file name and the description are captured before the save, because the save can merge
    // changes from disk or move into a new lock. The comparison below then tells whether the
    // window must reload.
    BusyPointer busy;
    QString failure;
    bool saved = false;
    const QString file = lock_.NazovSuboruZamkov;
    const QString popis = lock_.popis;
    // The clock from the context is used when it is set, otherwise the system clock.
    if (ctx_.clock) {
        saved = lock_.save(*ctx_.clock, ctx_.DatabaseDir, &failure);
    } else {
        const SystemClock clock;
        saved = lock_.save(clock, ctx_.DatabaseDir, &failure);
    }
    if (lock_.NazovSuboruZamkov != file || lock_.popis != popis)
        emit lockReloaded();
    // Without a reason the operator chose to write nothing; the lock then
    // holds what the file holds.
    if (!saved && !failure.isEmpty()) {
        // The list must not show a change that is not on disk.
        lock_.load();
        // The hourglass is lifted before the message box, so the operator does not see a wait
        // cursor over a question.
        busy.set(false);
        if (ctx_.prompter)
            ctx_.prompter->message(LockNotSavedText(lock_.NazovSuboruZamkov, failure), Prompter::Buttons::Ok,
                                   Prompter::Icon::Critical);
    }
    // The key count is refreshed whether or not the save succeeded, since a failed save reloads
    // the lock first.
    ShowKeyCount();
    return saved;
}

void KeyListEditor::FollowDisk()
{
    // When lock_.follow() reports nothing taken in, the list and its selection are left untouched.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    const QString popis = lock_.popis;
    if (!lock_.follow())
        return;
    // Lines are remembered by their text, because VypisKluce recreates every item. A line whose
    // text changed on disk matches nothing and ends up unselected.
    QSet<QString> selected;
    for (const QListWidgetItem *item : list_->selectedItems())
        selected.insert(item->text());
    const QString current = list_->currentItem() ? list_->currentItem()->text() : QString();
    const int scrolled = list_->verticalScrollBar()->value();
    VypisKluce();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem *item = list_->item(row);
        if (item->text() == current)
            list_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        item->setSelected(selected.contains(item->text()));
    }
    // QScrollBar clamps the value, so a list that became shorter simply scrolls to its end.
    list_->verticalScrollBar()->setValue(scrolled);
    if (lock_.popis != popis)
        emit lockReloaded();
}

void KeyListEditor::ShowKeyCount()
{
    if (countLabel_)
        countLabel_->setText(KeyCountText(lock_.keyCount()));
}

// Gives a snapshot of every row's text and selection state in list order. Delete and copy work
// from this snapshot, not from the items.
QVector<ListLine> KeyListEditor::listLines() const
{
    QVector<ListLine> lines;
    lines.reserve(list_->count());
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem *item = list_->item(row);
        lines.append({item->text(), item->isSelected()});
    }
    return lines;
}

void KeyListEditor::selectLine(const QString &line)
{
    // The match must be exact and case-sensitive. The first match becomes current and the only
    // selected line, and nothing happens when there is no match.
    const QList<QListWidgetItem *> found = list_->findItems(line, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return;
    list_->setCurrentItem(found.front(), QItemSelectionModel::ClearAndSelect);
    list_->scrollToItem(found.front());
}

void KeyListEditor::AddKeys()
{
    // One dialog for the whole series: it stays loaded (and keeps taking
    // touched keys) while hidden between the passes.
    frmVlastnostiKluca dialog(lock_.keys, ctx_.prompter, ctx_.dispatcher, window_);
    // The same dialog object is reused on every pass of the loop, so whatever the operator typed
    // stays in it between passes.
    dialog.showModal = showModal_;
    for (;;) {
        dialog.cmdAktualizujUdaje->setText(LoadText(1107));
        dialog.AzIdentifikatorMegvaltozhat = true;
        // The flag is cleared before every pass; otherwise, after one confirmed key, a cancel
        // would be read as another confirmation.
        dialog.confirmed = false;
        runModal(dialog);
        const KeyRecord key = KeyFromEntries(dialog.entries());
        if (!dialog.confirmed)
            return;

        // A nonzero result is the position of the key that already has this identifier. The
        // operator is told, and the dialog opens again with the entries still as typed.
        if (const int existing = FindIdentifier(lock_.keys, key.Identifier)) {
            if (ctx_.prompter)
                ctx_.prompter->message(DuplicateKeyText(lock_.keys[existing]), Prompter::Buttons::Ok);
            continue;
        }

        // The new key is saved and the list rebuilt at once, and its line is selected. The loop
        // then goes on, and it ends only when the operator cancels.
        lock_.keys.append(key);
        SaveUdajeZamku();
        VypisKluce();
        selectLine(KeyLine(key));

        // The next key of a series is usually the same owner's next one.
        dialog.txtIdentifikatorKluca->clear();
        // The owner is selected so that typing replaces it. The ordinal number moves on only when
        // NextOrdinalNumber gives a next one, otherwise it stays as it was.
        dialog.txtMajitelKluca->selectAll();
        if (const std::optional<QString> next = NextOrdinalNumber(key.OrdinalNumber))
            dialog.txtPoradoveCislo->setText(*next);
    }
}

void KeyListEditor::KeyProperties()
{
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    if (selected.size() != 1) {
        if (ctx_.prompter)
            ctx_.prompter->message(LoadText(1184), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return;
    }
    // A position of 0 means that no key matches the line's text, and then no dialog is opened.
    const int position = KeyLineIndex(lock_.keys).positionOf(selected.front()->text());
    if (position == 0)
        return;

    frmVlastnostiKluca dialog(lock_.keys, ctx_.prompter, ctx_.dispatcher, window_);
    dialog.showModal = showModal_;
    dialog.setEntries(EntriesFromKey(lock_.keys[position]));
    // The identifier is locked in this dialog, unlike in AddKeys.
    dialog.AzIdentifikatorMegvaltozhat = false;
    dialog.confirmed = false;
    runModal(dialog);
    if (!dialog.confirmed)
        return;

    // The identifier cannot change here, so there is nothing to check for duplicates.
    const KeyRecord key = KeyFromEntries(dialog.entries());
    lock_.keys[position] = key;
    SaveUdajeZamku();
    VypisKluce();
    selectLine(KeyLine(key));
}

void KeyListEditor::DeleteKeys()
{
    Prompter *prompter = ctx_.prompter;
    if (lock_.keyCount() == 0) {
        if (prompter)
            prompter->message(LoadText(1180), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return;
    }
    const QVector<ListLine> lines = listLines();
    QString selectedLine;
    int selectedCount = 0;
    for (const ListLine &line : lines) {
        if (line.selected) {
            ++selectedCount;
            selectedLine = line.text;
        }
    }
    if (selectedCount == 0) {
        if (prompter)
            prompter->message(LoadText(1181), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return;
    }
    if (!prompter)
        return;
    QString question;
    if (selectedCount == 1) {
        // With one line selected, the question names that key. If its line matches no key, the
        // question is built from an empty record.
        const int position = KeyLineIndex(lock_.keys).positionOf(selectedLine);
        question = DeleteOneKeyQuestion(position ? lock_.keys[position] : KeyRecord{});
    } else {
        question = LoadText(1183);
    }
    // The default answer is No. Only Yes deletes; No, Cancel and closing the box all keep the
    // keys.
    if (prompter->message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::None, Prompter::Answer::No) !=
        Prompter::Answer::Yes)
        return;

    {
        BusyPointer busy;
        // The kept keys are worked out from the same snapshot that was counted above, so the
        // selection cannot change between the question and the delete.
        lock_.keys = KeysKeptAfterDelete(lock_.keys, lines);
    }
    SaveUdajeZamku();
    VypisKluce();
}

void KeyListEditor::CopyKeys()
{
    BusyPointer busy;
    const QString text = FormatClipboardKeys(KeysOfSelectedLines(lock_.keys, listLines()));
    QGuiApplication::clipboard()->setText(text);
}

void KeyListEditor::CutKeys()
{
    // The keys go to the clipboard before the delete's question, so if the operator answers No
    // they stay on the lock and are still on the clipboard.
    CopyKeys();
    DeleteKeys();
}

void KeyListEditor::PasteKeys()
{
    if (!ctx_.prompter)
        return;
    BusyPointer busy;
    std::optional<QString> text;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // When the clipboard holds no text, an empty optional is passed on. The callback lets
    // PasteClipboardKeys lift the hourglass around its own questions.
    if (mime && mime->hasText())
        text = mime->text();
    const std::optional<KeyList> pasted =
        PasteClipboardKeys(lock_.keys, text, *ctx_.prompter, [&busy](bool on) { busy.set(on); });
    // An empty result means the paste gave nothing to change, and the lock is left as it is.
    if (!pasted)
        return;
    // The hourglass goes back on for the save, even if the paste lifted it.
    busy.set(true);
    lock_.keys = *pasted;
    // This object lives until the end of the method, so it spans both the save and the rebuild
    // below.
    const LockChangeOperation operation(QStringLiteral("paste"));
    SaveUdajeZamku();
    VypisKluce();
}

void KeyListEditor::ImportKeysFromCsv()
{
    if (!ctx_.prompter || lock_.NazovSuboruZamkov.isEmpty())
        return;
    const std::optional<KeyCsvImport> imported = AskKeyCsvImport(*ctx_.prompter, lock_.keys, window_, showModal_);
    if (!imported)
        return;
    lock_.keys = imported->keys;
    const LockChangeOperation operation(QStringLiteral("import"));
    // The list is rebuilt even after a failed save, because a failure with a reason has already
    // reloaded the lock from its file.
    const bool saved = SaveUdajeZamku();
    VypisKluce();
    if (!saved)
        return;
    // The summary fills the text's first argument with the number of keys added and its second
    // with the number updated. It is shown only when the save succeeded.
    ctx_.prompter->message(LoadText(4867).arg(imported->added).arg(imported->updated), Prompter::Buttons::Ok,
                           Prompter::Icon::Information);
}

void KeyListEditor::ExportKeysToCsv()
{
    if (!ctx_.prompter || lock_.NazovSuboruZamkov.isEmpty())
        return;
    QChar separator;
    // The proposed name is the lock file's base name with .csv; for example, "Dom.ZM" gives
    // "Dom.csv". The separator chosen in the save dialog is written back into `separator`.
    const QString path = AskCsvSavePath(
        *ctx_.prompter,
        ProposedExportPath(QFileInfo(lock_.NazovSuboruZamkov).completeBaseName() + QStringLiteral(".csv")), &separator);
    if (path.isEmpty())
        return;
    QString failure;
    bool written = false;
    {
        BusyPointer busy;
        // The hourglass is confined to the write, so it is gone before any warning appears.
        written = WriteCsvFile(path, KeyCsvDocument(lock_.keys, separator), &failure);
    }
    if (!written)
        ctx_.prompter->message(LoadText(4869) + QStringLiteral(" \"") + path + QStringLiteral("\"\r\n") + failure,
                               Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

void KeyListEditor::DeleteTheseKeys(const QVector<KeyRecord> &keys)
{
    QStringList lines;
    for (int row = 0; row < list_->count(); ++row)
        lines.append(list_->item(row)->text());
    // The code reads `shown` by row index, one flag for each line in the list's order. DeleteKeys
    // then works from this selection, with its usual question.
    const QVector<bool> shown = LinesShowingKeys(lines, keys);
    list_->clearSelection();
    for (int row = 0; row < list_->count(); ++row)
        list_->item(row)->setSelected(shown[row]);
    DeleteKeys();
}
