#pragma once

// Large registers for the benchmarks, written as the program writes them
// (Windows-1250, CR LF), and the process's peak memory.

#include "storage/date_formats.h"
#include "storage/windows1250.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>
#include <sys/resource.h>

namespace bench {

// `count` lines, one every three minutes from 1.1.2020 6:00, every 500th a
// system line; ownerAt(i) names the holder on key line i, whose vote is i % 4.
// False when the file cannot be written.
inline bool WriteRegister(const QString &path, int count, const std::function<QString(int)> &ownerAt)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    QDateTime when(QDate(2020, 1, 1), QTime(6, 0));
    for (int i = 0; i < count; ++i) {
        QString line =
            DateFormats::formatShortDate(when.date()) + '\t' + DateFormats::formatShortTime(when.time()) + '\t';
        line += (i % 500 == 0) ? QStringLiteral("@ Time of data download") : ownerAt(i) + '\t' + QString::number(i % 4);
        out += Windows1250::encode(line) + "\r\n";
        when = when.addSecs(180);
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    return file.write(out) == out.size() && file.flush();
}

// Cycles through the given holders.
inline std::function<QString(int)> Cycling(const QStringList &owners)
{
    return [owners](int i) { return owners[i % owners.size()]; };
}

// Peak resident memory of this process so far, in MB (getrusage ru_maxrss).
inline double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace bench
