#include "transfers/prepare_medium.h"

#include "storage/lock_file.h"
#include "texts/load_text.h"
#include "transfers/transfer_session.h"

PrepareMediumTransfer::PrepareMediumTransfer(TransferHost &host, QString lockCode, int HodnotaT)
    : Transfer(host.link, host.prompter, host.yield), lockCode_(std::move(lockCode)), HodnotaT_(HodnotaT)
{
}

Transfer::Outcome PrepareMediumTransfer::attempt()
{
    link().CaptureOn = false;
    ui().setLog(QString());
    link().ReplyOk = false;
    ui().setLog(LoadText(2801) + QLatin1Char('"') + lockCode_ + QLatin1Char('"'));

    Outcome stop = Outcome::Failed;
    if (!DeviceIs(Device::Programmer, &stop))
        return stop;
    SendCommand(QStringLiteral("O=") + lockCode_);
    if (!WaitForReply(5.0f))
        return Outcome::Failed;
    link().ReplyOk = false;

    ui().setLog(QString());
    if (HodnotaT_ == 2)
        ui().setLog(LoadText(2802));
    else if (HodnotaT_ == 3)
        ui().setLog(LoadText(2803));
    SendCommand(QStringLiteral("T=") + QString::number(HodnotaT_));
    // The "OK" of "@A" is looked for in the raw text: nothing else may still
    // be on its way when it is sent.
    if (!WaitForReply(1.0f) || !LineSettled())
        return Outcome::Failed;
    link().ReplyOk = false;

    // The programmer writes the header once the medium is on its probe.
    ui().setLog(LoadText(2804));
    if (!WaitForMediumWrite(false))
        return Outcome::Failed;
    link().ReplyOk = false;
    return Outcome::Success;
}

QString PrepareMediumTransfer::retryQuestion() const
{
    return LoadText(2805);
}

bool PrepareMedium(TransferHost &host, const QString &lockFile, int HodnotaT)
{
    return host.show(TransferKind::PriprPM_NaPrenosLoggeraAleboNacKlucov,
                     std::make_unique<PrepareMediumTransfer>(host, LockCode(lockFile), HodnotaT));
}

void PrepareMediumButton(TransferSession &session, int HodnotaT)
{
    const bool forKeys = HodnotaT == 3;
    // Keys come down from the medium only into an empty lock: say so here,
    // before the user carries the medium to the door and back for nothing.
    if (forKeys && session.lock.keyCount() > 0) {
        session.prompter().message(LoadText(1154), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return;
    }
    const auto answer = session.prompter().message(LoadText(forKeys ? 1174 : 1177), Prompter::Buttons::YesNoCancel,
                                                   Prompter::Icon::Question, Prompter::Answer::No);
    if (answer != Prompter::Answer::Yes)
        return;
    const bool result = PrepareMedium(session.host, session.lock.NazovSuboruZamkov, HodnotaT);
    const int text = forKeys ? (result ? 1175 : 1176) : (result ? 1178 : 1179);
    session.showWithPopis(text, result);
}
