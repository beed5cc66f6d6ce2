#pragma once

#include "register/date_parts.h"
#include "register/register_image.h"
#include "storage/lock_file.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// What one download adds to the register file.
struct RegisterAppend {
    QVector<RegisterRecord> newestFirst;  // the records read out
    QVector<qint64> pcMinutes;            // minutes before the download, same order
    DateParts downloadedAt;               // when the register left the lock
    QDateTime processedAt;                // the PC's clock now
    QDateTime newestStored;               // the last moment already in the file
    bool voting = false;
    // Set when events were overwritten in the lock before they could be read:
    // the system line about the gap, written before the first new event.
    QString lostEventsText;
};

// The ring was full and even its oldest record is later than the file's
// newest line: the lock overwrote events that no download had read. The
// moments between which they happened, or no value. A file without any
// stored line has nothing to miss.
struct LostEvents {
    QDateTime newestStored;
    QDateTime oldestRead;
};
std::optional<LostEvents> FindLostEvents(const RegisterAppend &in);

// The owner text of an event: KeyList entry KeyIndex + 1, or "!slot!" when the
// list has no such entry.
QString EventOwnerText(const KeyList &keys, int keyIndex);

// The two lines about the download, then the events later than newestStored,
// oldest first. `systemTexts` are the texts after "@ " of the processing line
// and of the download line.
QStringList ComposeDownloadLines(const RegisterAppend &in, const KeyList &keys, const QString &processingText,
                                 const QString &downloadText);

struct RegisterStoreResult {
    bool ok = false;
    QString error;      // the platform's description when the file could not be read or written
    int linesWritten = 0;
    std::optional<LostEvents> lost;
    // The newest event's counter reading lay ahead of the unit's counter at
    // the read-out: the dates stored are likely wrong.
    bool counterSuspect = false;
};

// "<short date> <short time>", as the messages about a download name moments.
QString MomentText(const QDateTime &moment);

// Everything after a read-out has passed its checks: the records in ring
// order, their times counted back from `downloadedAt`, and the new ones
// appended to the register file after the two lines about the download.
// `progress` hears the text number of each stage (it may be empty).
RegisterStoreResult StoreDownloadedRegister(const RegisterImage &image, bool voting, const KeyList &keys,
                                            const DateParts &downloadedAt, const QDateTime &processedAt,
                                            const QString &registerFile,
                                            const std::function<void(int textNumber)> &progress = {});
