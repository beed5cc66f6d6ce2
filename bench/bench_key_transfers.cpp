// Key transfers against zor-sim pacing the line at 9600 bit/s, over a
// pseudo-terminal with the real port class:
//  - 500 keys sent straight to a unit: wall time against the time the wire
//    needs for every character of the exchange, both directions;
//  - 500 keys downloaded from a unit: time from the last character of the
//    reply to the refreshed key list.
#include "core/clock.h"
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"
#include "sim/sim_util.h"
#include "storage/current_lock.h"
#include "storage/lock_file.h"
#include "storage/profile_file.h"
#include "transfers/download_keys.h"
#include "transfers/send_keys.h"
#include "transfers/transfer_session.h"

#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {

class PlainHost : public TransferHost {
public:
    using TransferHost::TransferHost;
    bool show(TransferKind, std::unique_ptr<Transfer> transfer) override
    {
        struct Ui : TransferUi {
            void setLog(const QString &) override {}
            void setLabel(const QString &, const QString &) override {}
            void setBackground(quint32) override {}
            void bell() override {}
            bool cancelRequested() const override { return false; }
        } ui;
        return runTransfer(*transfer, ui);
    }
};

constexpr int kKeys = 500;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    sim::SimLine line;
    line.setPaced(true);
    bench::PtySim device(line);
    if (!device.start())
        return 1;

    QTemporaryDir dir;
    KeyList keys{KeyRecord{}};
    for (int i = 1; i <= kKeys; ++i) {
        KeyRecord k;
        k.Identifier = QString::fromLatin1(sim::makeKeyId(0x01, 0x5000 + quint64(i)));
        k.Owner = QString("Owner %1").arg(i);
        keys << k;
    }
    const QString sendFile = dir.filePath("Send.ZM");
    SaveLockFile(sendFile, keys, QDateTime::currentDateTime());
    IniWrite(kLockSection, "Popis", "Bench street 1", sendFile);

    SystemClock clock;
    ReceiveDispatcher link(clock);
    link.setPort(device.port());
    LinkPoller poller(link);
    bench::SilentPrompter prompter(Prompter::Answer::Yes);
    PlainHost host(link, prompter, MakeEventLoopYield());

    // Sending.
    CurrentLock lock;
    lock.NazovSuboruZamkov = sendFile;
    lock.load();
    TransferSession session{host, clock, lock};
    QElapsedTimer t;
    t.start();
    const bool sent = SendKeys(session, false);
    const double sendSeconds = double(t.nsecsElapsed()) / 1e9;
    // The device check ("@S", the name and "OK"), "@V", "@O=", then the keys.
    const double chars = (4 + 22 + 4) + (4 + 4) + (25 + 4) + double(kKeys) * (21 + 4);
    const double wireSeconds = chars * 10 / 9600;
    std::printf("send %d keys: %s, %.3f s, wire %.3f s, ratio %.4f (target at most 1.02)\n", kKeys,
                sent ? "ok" : "FAILED", sendSeconds, wireSeconds, sendSeconds / wireSeconds);

    // Downloading into an empty lock: the unit now holds the keys just sent.
    const QString downloadFile = dir.filePath("Download.ZM");
    IniWrite(kLockSection, "Popis", "Bench street 1", downloadFile);
    IniWrite(kLockSection, "PocetKlucov", "0", downloadFile);
    lock.NazovSuboruZamkov = downloadFile;
    lock.load();
    const qsizetype replyLength = 5 + 18 * qsizetype(kKeys);
    QElapsedTimer sinceLast;
    // Called before the piece is added to the capture.
    link.onReceivedText = [&](const QString &piece) {
        if (link.CaptureOn && link.CaptureBuffer.size() + piece.size() >= replyLength && !sinceLast.isValid())
            sinceLast.start();
    };
    QListWidget list;
    const bool downloaded = DownloadKeys(session, false);
    lock.load();
    list.clear();
    for (qsizetype i = 1; i < lock.keys.size(); ++i)
        list.addItem(KeyLine(lock.keys[i]));
    const double refreshMs = sinceLast.isValid() ? double(sinceLast.nsecsElapsed()) / 1e6 : -1;
    std::printf("download %d keys: %s, %d in the list, last character to refreshed list %.2f ms (target under 20)\n",
                kKeys, downloaded ? "ok" : "FAILED", list.count(), refreshMs);

    device.stop();
    return sent && downloaded ? 0 : 1;
}
