/*
 * Prints the key list only when AskForKeyListPrintout returns a printout, titled with the lock's
 * popis.
 */
#include "archive/gui_key_list_print.h"

#include "archive/key_list_print.h"
#include "register/gui_print.h"
#include "storage/current_lock.h"

void PrintKeyList(QWidget *parent, Prompter &prompter, const CurrentLock &lock)
{
    const std::optional<Printout> printout = AskForKeyListPrintout(prompter, lock);
    if (printout)
        PrintWithDialog(parent, *printout, lock.popis);
}
