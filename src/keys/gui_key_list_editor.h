#pragma once

#include "keys/frmVlastnostiKluca.h"
#include "keys/gui_lock_save_questions.h"
#include "keys/key_list_ops.h"

#include <QObject>
#include <QVector>
#include <functional>

struct AppContext;
class CurrentLock;
class QAbstractButton;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QWidget;
class ChangeFollower;

// The key list of the main window and everything that edits it: adding keys in
// a series, key properties, deleting, and copy, cut and paste through the
// clipboard. Every change is saved to the lock file at once and the list is
// rebuilt. A save merges what another PC wrote into the lock meanwhile, and
// the list follows changes on disk while no dialog is open.
class KeyListEditor : public QObject {
    Q_OBJECT
public:
    using ModalRunner = frmVlastnostiKluca::ModalRunner;

    KeyListEditor(AppContext &ctx, CurrentLock &lock, QListWidget *lstKluceNaZamku, QLabel *lblPocetKlucov,
                  QAbstractButton *cmdPridajKluc, QAbstractButton *cmdVymazKluc, QAbstractButton *cmdZmenPoznamku,
                  QWidget *window);

    // Refills the list from the lock's keys and updates the key count.
    void VypisKluce();
    // Marks the rows of keys under a warning (isWarned) after the warnings changed.
    void MarkWarnedKeys();
    std::function<bool(const QString &identifier)> isWarned;
    // Writes the keys into the lock file and updates the key count; false when
    // the file could not be written.
    bool SaveUdajeZamku();
    void ShowKeyCount();
    // Takes what another program wrote into the lock file, keeping the
    // selection; nothing while a dialog is open (its save merges).
    void FollowDisk();

    void AddKeys();
    void KeyProperties();
    void DeleteKeys();
    void CopyKeys();
    void CutKeys();
    void PasteKeys();
    // Keys from a spreadsheet's table, after a preview; one save for all.
    void ImportKeysFromCsv();
    // The keys as a table the import reads back unchanged.
    void ExportKeysToCsv();
    // Selects the lines of these keys and deletes them as Delete keys does,
    // with its question and the checked write.
    void DeleteTheseKeys(const QVector<KeyRecord> &keys);

    // How the modal dialogs are shown (exec() by default); tests drive them.
    void setModalRunner(ModalRunner runner)
    {
        showModal_ = runner;
        questions_.setModalRunner(std::move(runner));
    }

signals:
    // The lock's name, file or keys changed under the window: another PC
    // changed or removed it, or a save went into a new lock.
    void lockReloaded();

public:
    QMenu *mnuEdit = nullptr;
    QAction *mnuEditKopiruj = nullptr;
    QAction *mnuEditKopirujVymaz = nullptr;
    QAction *mnuEditVloz = nullptr;
    QAction *mnuEditVymaz = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVector<ListLine> listLines() const;
    void selectLine(const QString &line);
    void runModal(QDialog &dialog);

    AppContext &ctx_;
    CurrentLock &lock_;
    QListWidget *list_;
    QLabel *countLabel_;
    QWidget *window_;
    ModalRunner showModal_;
    PromptedLockSaveQuestions questions_;
    ChangeFollower *follower_;
};
