/*
 * Reads the connected unit's name from its "@S" reply and asks the operator before going on when a
 * lock's code differs. ReadUnitName clears the capture buffer and turns capture on before sending,
 * so older text is not read as the name. It then waits the full second and keeps the text before
 * the first CR LF.
 */
#include "transfers/unit_name.h"

#include "texts/load_text.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

std::optional<QString> UnitNamingTransfer::UnitNameInReply(const QString &captured)
{
    const qsizetype end = captured.indexOf(kCrLf);
    // A reply that begins with CR LF gives an empty name, which still counts as found.
    if (end < 0)
        return std::nullopt;
    return captured.left(end);
}

bool UnitNamingTransfer::ReadUnitName(QString *name)
{
    link().ReplyOk = false;
    link().CaptureBuffer.clear();
    link().CaptureOn = true;
    ui().setLog(LoadText(2504));
    SendCommand(QStringLiteral("S"));
    // The unit sends its name and a status; the whole second is waited out.
    WaitUntil(1.0f, [] { return false; });
    const std::optional<QString> found = UnitNameInReply(link().CaptureBuffer);
    if (!found)
        return false;
    *name = *found;
    return true;
}

bool AcceptDifferentCode(Prompter &prompter, int firstText, const QString &lockCode, const QString &connectedCode)
{
    if (connectedCode == lockCode)
        return true;
    const QString question = LoadText(firstText) + kCrLf + LoadText(firstText + 1) + QStringLiteral(" \"") + lockCode +
                             QStringLiteral("\"") + kCrLf + LoadText(firstText + 2) + QStringLiteral(" \"") +
                             connectedCode + QStringLiteral("\"") + kCrLf + LoadText(100);
    // Cancel refuses, just as No does.
    return prompter.message(question, Prompter::Buttons::YesNoCancel, Prompter::Icon::Critical, Prompter::Answer::No) ==
           Prompter::Answer::Yes;
}
