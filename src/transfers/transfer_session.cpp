/*
 * Reads the current lock's "Popis" from its lock file and builds the closing message naming it,
 * with a warning icon when the transfer failed.
 */
#include "transfers/transfer_session.h"

#include "storage/profile_file.h"
#include "texts/load_text.h"

QString TransferSession::popis() const
{
    return IniRead(QString::fromLatin1(kLockSection), QStringLiteral("Popis"), lock.NazovSuboruZamkov);
}

void TransferSession::showWithPopis(int textNumber, bool success) const
{
    prompter().message(LoadText(textNumber) + QStringLiteral(" \"") + popis() + QLatin1Char('"'), Prompter::Buttons::Ok,
                       success ? Prompter::Icon::Information : Prompter::Icon::Warning);
}
