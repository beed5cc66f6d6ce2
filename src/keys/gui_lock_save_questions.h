#pragma once

#include "keys/frmVlastnostiKluca.h"
#include "storage/current_lock.h"
#include "storage/frmZmenyNaInomPC.h"

struct AppContext;
class QWidget;

// The questions of a lock save that met another PC's changes, asked in the
// conflict window and through the context's Prompter.
class PromptedLockSaveQuestions : public LockSaveQuestions {
public:
    using ModalRunner = frmVlastnostiKluca::ModalRunner;

    PromptedLockSaveQuestions(AppContext &ctx, QWidget *window) : ctx_(ctx), window_(window) {}
    // How the conflict window is shown (exec() by default); tests drive it.
    void setModalRunner(ModalRunner runner) { showModal_ = std::move(runner); }

    std::optional<QVector<bool>> resolveConflicts(const QVector<KeyConflict> &conflicts) override;
    std::optional<QVector<bool>> resolveDetailConflicts(const QVector<FieldConflict> &conflicts) override;
    void tellMerged(const QString &line) override;
    std::optional<QString> newLockForGone(const QString &goneFile) override;

private:
    std::optional<QVector<bool>> choose(frmZmenyNaInomPC &dialog);

    AppContext &ctx_;
    QWidget *window_;
    ModalRunner showModal_;
};

// A key as one version in the conflict window: its entries that are set.
QString KeyVersionText(const KeyRecord &key);
