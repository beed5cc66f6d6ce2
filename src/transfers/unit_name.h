#pragma once

#include "core/prompter.h"
#include "serial/transfer.h"

#include <QString>
#include <optional>

// A transfer that asks the connected unit for its name ("@S") before it
// takes anything from it, so that a unit of another lock is noticed.
class UnitNamingTransfer : public Transfer {
public:
    using Transfer::Transfer;

    // The unit's name in its "@S" reply: the text before the first CR LF, or
    // no value while no line has ended.
    static std::optional<QString> UnitNameInReply(const QString &captured);

protected:
    // Sends "@S" and waits the whole second the unit may take for its name
    // and the status lines after it. False when no line came.
    bool ReadUnitName(QString *name);
};

// The question when the lock's code and the name a unit or medium gives
// differ: texts `firstText` (they differ), `firstText` + 1 (the selected
// lock's code) and `firstText` + 2 (the connected one's), then "Ignore?".
// True when they agree or the operator answers Yes.
bool AcceptDifferentCode(Prompter &prompter, int firstText, const QString &lockCode, const QString &connectedCode);
