/*
 * Asks two questions before composing the key-list printout: whether to print, where only Yes goes
 * on and No is the default, and whether to include key identifiers, where Yes is the default and
 * Cancel stops.
 */
#include "archive/key_list_print.h"

#include "archive/key_list_report.h"
#include "core/prompter.h"
#include "storage/current_lock.h"
#include "storage/profile_file.h"
#include "texts/load_text.h"

std::optional<Printout> AskForKeyListPrintout(Prompter &prompter, const CurrentLock &lock)
{
    const QString popis = IniRead(QString::fromLatin1(kLockSection), QStringLiteral("Popis"), lock.NazovSuboruZamkov);
    const QString named = QStringLiteral(" \"") + popis + u'"';
    if (prompter.message(LoadText(3505) + named, Prompter::Buttons::YesNoCancel, Prompter::Icon::None,
                         Prompter::Answer::No) != Prompter::Answer::Yes)
        return std::nullopt;
    const Prompter::Answer identifiers = prompter.message(LoadText(3523) + named, Prompter::Buttons::YesNoCancel,
                                                          Prompter::Icon::None, Prompter::Answer::Yes);
    if (identifiers == Prompter::Answer::Cancel)
        return std::nullopt;
    // No on the second question still prints, only without identifiers.
    return KeyListPrintout(lock.NazovSuboruZamkov, lock.keys, identifiers == Prompter::Answer::Yes);
}
