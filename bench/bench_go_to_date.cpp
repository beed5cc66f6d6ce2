// Going to a date in a register of 1,000,000 lines written by downloads: the
// bisection over byte offsets, for dates spread over the whole year, in a
// file whose events are in time order and in one with a clock set back for a
// stretch. Prints the figures;
// run it by hand.

#include "register/register_filter.h"
#include "register/register_pager.h"
#include "register/register_seek.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLines = 1000000;

// One event every 30 s from 1.1.2026 (a year is about 1,050,000 of them), in
// blocks of 500 as downloads write them: the two lines about the download,
// stamped with its time (half an hour after the block's newest event), ahead
// of the block's events. With `setBack`, the clock is set back two hours for
// 5,000 lines in the middle.
bool WriteRegister(const QString &path, bool setBack)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    QByteArray block;
    QDateTime when(QDate(2026, 1, 1), QTime(0, 0));
    const auto line = [](const QDateTime &at, const QByteArray &event) {
        return at.toString(QStringLiteral("d.M.yyyy\tH:mm:ss\t")).toLatin1() + event + "\r\n";
    };
    for (int i = 0; i < kLines; ++i) {
        const bool back = setBack && i >= kLines / 2 && i < kLines / 2 + 5000;
        const QDateTime stamped = back ? when.addSecs(-7200) : when;
        block += line(stamped, "Owner " + QByteArray::number(i % 300));
        if (i % 500 == 499 || i == kLines - 1) {
            const QDateTime downloaded = stamped.addSecs(1800);
            out += line(downloaded, "@ Time of data processing");
            out += line(downloaded, "@ Time of data download");
            out += block;
            block.clear();
        }
        when = when.addSecs(30);
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    return true;
}

void Measure(const char *name, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QRandomGenerator random(7);
    const qint64 first = MomentOf(QDate(2026, 1, 1), QTime(0, 0));
    const qint64 span = qint64(kLines) * 30;
    std::vector<double> seek;
    std::vector<double> page;
    RegisterPager pager(file);
    pager.setPageSize(60);
    for (int i = 0; i < 1000; ++i) {
        const qint64 target = first + random.bounded(span);
        QElapsedTimer t;
        t.start();
        FirstLineAtOrAfter(file, target, SlashOrder::DayFirst);
        seek.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        pager.goToMoment(target);
        page.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(seek.begin(), seek.end());
    std::sort(page.begin(), page.end());
    const auto at = [](const std::vector<double> &v, double share) { return v[size_t(double(v.size() - 1) * share)]; };
    std::printf("%s (%.0f MB): finding the line median %.3f ms, 99%% %.3f ms, worst %.3f ms; "
                "a page of 60 lines from there median %.3f ms, 99%% %.3f ms, worst %.3f ms\n",
                name, double(file.size()) / 1e6, at(seek, 0.5), at(seek, 0.99), seek.back(), at(page, 0.5),
                at(page, 0.99), page.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ordered = dir.filePath(QStringLiteral("ordered.log"));
    const QString setBack = dir.filePath(QStringLiteral("set_back.log"));
    if (!WriteRegister(ordered, false) || !WriteRegister(setBack, true)) {
        std::fprintf(stderr, "cannot write the registers\n");
        return 1;
    }
    std::printf("Go to date over %d lines, 1000 random dates each:\n", kLines);
    Measure("in time order", ordered);
    Measure("clock set back for 5000 lines", setBack);
    return 0;
}
