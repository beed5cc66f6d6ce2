// Round trip "@V" -> ReplyOk through the real port class, the receive
// dispatcher with its link poller and wait, and the unpaced simulator on a
// pseudo-terminal. Prints median and spread over 1000 round trips.
#include "serial/link_poller.h"
#include "serial/receive_dispatcher.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

    sim::SimLine line;
    bench::PtySim device(line);
    if (!device.start())
        return 1;

    SystemClock clock;
    ReceiveDispatcher link(clock);
    link.setPort(device.port());
    LinkPoller poller(link);
    const auto yield = MakeEventLoopYield();

    std::vector<double> ms;
    ms.reserve(size_t(rounds));
    int failures = 0;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        link.ReplyOk = false;
        t.start();
        link.SendCommand("V");
        const bool ok = link.WaitForReply(1.0f, yield, {});
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (!ok)
            ++failures;
        ms.push_back(elapsed);
    }
    device.stop();

    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("round trips: %d, failures: %d\n", rounds, failures);
    std::printf("median %.3f ms, p10 %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms\n", at(0.5), at(0.1), at(0.9),
                at(0.99), ms.back());
    return failures == 0 ? 0 : 2;
}
