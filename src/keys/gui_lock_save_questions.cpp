/*
 * Answers the questions of a lock save through dialogs and the prompter. Key conflicts and detail
 * conflicts both open a frmZmenyNaInomPC dialog and go through choose, which gives one keep-mine
 * flag per row, or nothing when the dialog is not accepted. tellMerged shows a notice, and
 * newLockForGone asks for the name of a new lock file when the lock's file is gone. Every prompter
 * use is skipped when the context has no prompter.
 */
#include "keys/gui_lock_save_questions.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "storage/frmZmenyNaInomPC.h"
#include "storage/profile_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QDir>
#include <QFileInfo>

QString KeyVersionText(const KeyRecord &key)
{
    QStringList parts;
    // Only fields that are not blank after trimming are kept, in this fixed order, with "H" added
    // for a voting right. For example, owner "A ", ordinal "3", other fields blank and a voting
    // right give "A, 3, H".
    for (const QString &entry : {key.Owner, key.OrdinalNumber, key.Floor, key.ApartmentNumber, key.Note})
        if (!TrimBlanks(entry).isEmpty())
            parts.append(TrimBlanks(entry));
    if (key.VotingRight)
        parts.append(QStringLiteral("H"));
    return parts.join(QStringLiteral(", "));
}

std::optional<QVector<bool>> PromptedLockSaveQuestions::resolveConflicts(const QVector<KeyConflict> &conflicts)
{
    QVector<frmZmenyNaInomPC::Row> rows;
    for (const KeyConflict &c : conflicts) {
        // A key left with no entry set still shows as a key, not as deleted.
        auto version = [](const std::optional<KeyRecord> &key) {
            // An empty string stands for a key missing on that side. A key that is present but has
            // every field blank shows as "-".
            if (!key)
                return QString();
            const QString text = KeyVersionText(*key);
            return text.isEmpty() ? QStringLiteral("-") : text;
        };
        // Each row holds the trimmed identifier, then this PC's version, then the other PC's
        // version.
        rows.append({TrimBlanks(c.identifier), version(c.mine), version(c.theirs)});
    }
    frmZmenyNaInomPC dialog(rows, window_);
    return choose(dialog);
}

std::optional<QVector<bool>> PromptedLockSaveQuestions::resolveDetailConflicts(const QVector<FieldConflict> &conflicts)
{
    frmZmenyNaInomPC dialog(DetailConflictRows(conflicts), window_, frmZmenyNaInomPC::Kind::Details);
    return choose(dialog);
}

std::optional<QVector<bool>> PromptedLockSaveQuestions::choose(frmZmenyNaInomPC &dialog)
{
    if (showModal_)
        showModal_(dialog);
    else
        dialog.exec();
    // Any way of closing other than acceptance, including closing the window, gives no choice.
    if (dialog.result() != QDialog::Accepted)
        return std::nullopt;
    return dialog.keepMine();
}

void PromptedLockSaveQuestions::tellMerged(const QString &line)
{
    // Without a prompter, the notice is dropped.
    if (ctx_.prompter)
        ctx_.prompter->message(line, Prompter::Buttons::Ok, Prompter::Icon::Information);
}

std::optional<QString> PromptedLockSaveQuestions::newLockForGone(const QString &goneFile)
{
    Prompter *prompter = ctx_.prompter;
    // Yes is the default answer. Without a prompter, or with any other answer, no new lock is
    // made.
    if (!prompter || prompter->message(LoadText(4307), Prompter::Buttons::YesNo, Prompter::Icon::Question,
                                       Prompter::Answer::Yes) != Prompter::Answer::Yes)
        return std::nullopt;
    const QFileInfo gone(goneFile);
    // Into the lock's group when it is still there, else the database folder.
    const QString folder = QFileInfo(gone.absolutePath()).isDir() ? gone.absolutePath() : ctx_.DatabaseDir;
    // A gone file with no extension gets "ZM". For example, "Dom.ZM" proposes the name "Dom" with
    // the extension "ZM".
    const QString extension = gone.suffix().isEmpty() ? QStringLiteral("ZM") : gone.suffix();
    QString proposed = gone.completeBaseName();
    for (;;) {
        // The last name the operator typed becomes the next proposal, so a rejected name can be
        // corrected rather than retyped.
        const std::optional<QString> answer = prompter->inputWithTitle(LoadText(4309), LoadText(4308), proposed);
        if (!answer)
            return std::nullopt;
        const QString name = answer->trimmed();
        if (name.isEmpty())
            return std::nullopt;
        proposed = name;
        // A name with characters that Windows-1250 cannot hold is refused, and those characters
        // are listed in the warning.
        if (const QString outside = Windows1250::charactersOutside(name); !outside.isEmpty()) {
            prompter->message(LoadText(3712) + u' ' + outside, Prompter::Buttons::Ok, Prompter::Icon::Warning);
            continue;
        }
        // Path separators and the dot names are refused without a message, and the question is
        // asked again.
        if (name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
            continue;
        const QString file = name + u'.' + extension;
        // Files, folders and system entries all count, and the comparison ignores case, so
        // "dom.zm" collides with an existing "DOM.ZM".
        const QStringList taken =
            QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
        const bool exists = std::any_of(taken.begin(), taken.end(), [&file](const QString &entry) {
            return entry.compare(file, Qt::CaseInsensitive) == 0;
        });
        if (exists) {
            prompter->message(name + u' ' + LoadText(1625));
            continue;
        }
        return folder + u'/' + file;
    }
}
