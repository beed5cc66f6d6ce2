/*
 * Connects the main window's key transfer buttons to the send, prepare, download and compare
 * actions, and runs each action in a new transfer session. run builds the host and the session
 * from the shared context, carries the medium header from one session to the next, and reloads the
 * lock when the action changed its keys or description. compareWithLock reads the unit's keys and
 * opens a comparison window whose buttons either adopt the unit's keys or send the lock's keys.
 */
#include "transfers/gui_key_transfer_buttons.h"

#include "transfers/compare_keys.h"
#include "transfers/download_keys.h"
#include "transfers/frmPorovnanieSoZamkom.h"
#include "transfers/gui_transfer_host.h"
#include "transfers/prepare_medium.h"
#include "transfers/send_keys.h"
#include "transfers/transfer_session.h"

#include <QPushButton>

// The window is the QObject parent, so these connections last as long as the window does.
KeyTransferButtons::KeyTransferButtons(AppContext &ctx, CurrentLock &lock, const Buttons &b, QWidget *window,
                                       std::function<void()> reloadLock)
    : QObject(window), ctx_(ctx), lock_(lock), window_(window), reloadLock_(std::move(reloadLock))
{
    connect(b.cmdPosliKlucePriamo, &QPushButton::clicked, this,
            [this] { run([](TransferSession &s) { SendKeysButton(s, false); }); });
    connect(b.cmdPrenosKlucovNaPM, &QPushButton::clicked, this,
            [this] { run([](TransferSession &s) { SendKeysButton(s, true); }); });
    connect(b.cmdPripravaPMNaNacitanieKlucov, &QPushButton::clicked, this,
            [this] { run([](TransferSession &s) { PrepareMediumButton(s, 3); }); });
    connect(b.cmdPripravPMNaPrenosZaznamnika, &QPushButton::clicked, this,
            [this] { run([](TransferSession &s) { PrepareMediumButton(s, 2); }); });
    for (auto [button, viaMedium] :
         {std::pair{b.cmdNacitajKlucePriamo, false}, std::pair{b.cmdNacitajKluceZPM, true}}) {
        // The init-capture copies the structured binding, which a lambda cannot capture by name
        // before C++20.
        connect(button, &QPushButton::clicked, this, [this, viaMedium = viaMedium] {
            run([viaMedium](TransferSession &s) { DownloadKeysButton(s, viaMedium); });
            // A download reloads every time, even when run saw no change, because the download
            // leaves the reload to its caller.
            reloadLock_();
        });
    }
    if (b.cmdPorovnajSoZamkom)
        connect(b.cmdPorovnajSoZamkom, &QPushButton::clicked, this, &KeyTransferButtons::compareWithLock);
}

void KeyTransferButtons::compareWithLock()
{
    std::optional<QStringList> unitKeys;
    run([&unitKeys](TransferSession &s) { unitKeys = CompareWithLockButton(s); });
    if (!unitKeys)
        return;
    frmPorovnanieSoZamkom window(window_);
    auto refresh = [&] { window.setComparison(CompareKeys(*unitKeys, lock_.keys)); };
    refresh();
    window.addUnknownKeys = [&] {
        // unitOnly is computed again from the lock's current keys, so keys that were already
        // adopted are not added a second time.
        AdoptUnitKeys(lock_, CompareKeys(*unitKeys, lock_.keys).unitOnly, *ctx_.clock, ctx_.DatabaseDir,
                      *ctx_.prompter);
        reloadLock_();
        refresh();
    };
    window.sendLockKeys = [&] {
        bool sent = false;
        run([&sent](TransferSession &s) { sent = SendKeysButton(s, false); });
        // The unit holds other keys now; the comparison shown is stale.
        if (sent)
            window.accept();
    };
    // The lambdas refer to unitKeys and window, which stay valid because exec returns before this
    // function does.
    window.exec();
}

template <typename Action> void KeyTransferButtons::run(Action action)
{
    // If the dispatcher, prompter or clock is missing, no session is built and the action does not
    // run.
    if (!ctx_.dispatcher || !ctx_.prompter || !ctx_.clock)
        return;
    DialogTransferHost host(*ctx_.dispatcher, *ctx_.prompter, ctx_.yield, window_);
    TransferSession session(host, *ctx_.clock, lock_, ctx_.NoLockNameOnSend, ctx_.OverPoOdoslani);
    session.databaseDir = ctx_.DatabaseDir;
    // The medium header from an earlier session is passed in and taken back afterwards, so it
    // carries over from one button press to the next.
    session.pmHeader = pmHeader;
    // Copies made before the action show afterwards whether it changed the lock.
    const KeyList keys = lock_.keys;
    const QString popis = lock_.popis;
    action(session);
    pmHeader = session.pmHeader;
    // A write into the lock (the time of a send) takes what another PC
    // changed meanwhile: the list shows it.
    if ((lock_.keys != keys || lock_.popis != popis) && reloadLock_)
        reloadLock_();
}
