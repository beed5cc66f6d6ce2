#pragma once

#include "register/register_dates.h"
#include "register/register_image.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// What a lock's last register download saw, kept in its lock file so that
// the next download can tell the new records by the unit's own ring index
// instead of guessing from clock times.
struct DownloadMark {
    int writeIndex = 0;     // the record the unit was to write next
    int counter = -1;       // its minute counter at the read-out; -1 when the header gave none
    int records = 0;        // how many records the ring held
    QByteArray newest;      // the three bytes of the newest record; empty when there was none
    qint64 fileSize = 0;    // the register file's length after that download's lines
    QByteArray fileEndHash; // SHA-256 of its last bytes, 32 bytes
    QDateTime downloadUtc;  // when the register left the lock
    // Which of day and month the file's slash dates put first, once decided:
    // kept, so that a desktop of another region reads and writes them the same.
    SlashOrder order = SlashOrder::Unknown;

    bool operator==(const DownloadMark &) const = default;
};

// The lock-file entry that holds the mark. The Windows program keeps entries
// it does not know.
inline constexpr const char *kDownloadMarkEntry = "RegisterDownloadMark";

// One line of plain ASCII. Only that exact form reads back: a mark that was
// edited, cut or written by something else is no mark, never a position.
QString FormatDownloadMark(const DownloadMark &mark);
std::optional<DownloadMark> ParseDownloadMark(const QString &text);

// The end of a register file: its length and the hash of its last bytes. A
// missing file has length 0 and no hash; no value when it cannot be read.
struct RegisterFileEnd {
    qint64 size = 0;
    QByteArray hash;
};
std::optional<RegisterFileEnd> ReadRegisterFileEnd(const QString &registerFile);

// Whether the file still ends as the mark left it.
bool FileEndsAsMarked(const DownloadMark &mark, const std::optional<RegisterFileEnd> &end);

// The mark a download leaves: the image it read, and the file as its lines
// left it.
DownloadMark MarkOfDownload(const RegisterImage &image, const RegisterFileEnd &end, const QDateTime &downloadUtc,
                            SlashOrder order);
