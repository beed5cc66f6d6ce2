#pragma once

#include "register/date_parts.h"
#include "register/download_mark.h"
#include "register/new_records.h"
#include "register/register_dates.h"
#include "register/register_image.h"
#include "storage/lock_file.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// What one download adds to the register file.
struct RegisterAppend {
    QVector<RegisterRecord> newestFirst; // the records read out
    QVector<qint64> pcMinutes;           // minutes before the download, same order
    DateParts downloadedAt;              // when the register left the lock
    // The same as a true moment, when the PC's clock gave it: a wall-clock
    // reading of the autumn's repeated hour alone does not say which pass.
    QDateTime downloadedAtUtc;
    // The true moment of the download: downloadedAtUtc, else the reading's
    // first occurrence.
    QDateTime downloadUtc() const;
    QDateTime processedAt;  // the PC's clock now
    QDateTime newestStored; // the last moment already in the file, a wall-clock reading
    bool voting = false;
    RegisterDateStyle style; // how the file writes dates; not valid for a new file
    // The record (newest-first index) that is the file's newest event: only
    // the records newer than it are appended. -1: the times decide.
    qsizetype storedIndex = -1;
    // When both are set, the minutes of the records newer than storedIndex
    // are stretched so that the matched record's `stretchRead` minutes before
    // the download become `stretchStored`, the file's.
    qint64 stretchRead = 0;
    qint64 stretchStored = 0;
    // Set when events were overwritten in the lock before they could be read:
    // the system line about the gap, written before the first new event, at
    // the moment of the oldest event read.
    QString lostEventsText;
    QDateTime lostEventsAt;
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

// The true moments (UTC) of the records read out, newest first: the download's
// wall-clock reading taken to its true moment, the minutes subtracted there.
QVector<QDateTime> EventMomentsUtc(const RegisterAppend &in);
// The true moment of the file's newest line; no value (invalid) when the file
// has none.
QDateTime StoredMomentUtc(const QDateTime &newestStored);

// The owner text of an event: KeyList entry KeyIndex + 1, or "!slot!" when the
// list has no such entry.
QString EventOwnerText(const KeyList &keys, int keyIndex);

// The two lines about the download, then the events later than newestStored,
// oldest first. `systemTexts` are the texts after "@ " of the processing line
// and of the download line.
QStringList ComposeDownloadLines(const RegisterAppend &in, const KeyList &keys, const QString &processingText,
                                 const QString &downloadText);

// What the operator decides when the file's newest event comes out of the
// read-out at another time than stored.
enum class DisagreementAnswer { MeetStored, AsRead, Stop };

struct RegisterStoreResult {
    bool ok = false;
    QString error; // the platform's description when the file could not be read or written
    // Nothing was written: the file's newest line could not be read or lies
    // after the download, and appending was not confirmed; `error` says why.
    bool stopped = false;
    int linesWritten = 0;
    std::optional<LostEvents> lost;
    // The newest event's counter reading lay ahead of the unit's counter at
    // the read-out: the dates stored are likely wrong.
    bool counterSuspect = false;
    // The file's newest event was found in the read-out this many minutes
    // away from its stored moment (+: the file's is later); 0 when they agree
    // or it was not found.
    qint64 disagreement = 0;
    // How the new events were told from the stored ones.
    MarkVerdict verdict = MarkVerdict::NoMark;
    // A mark was there but did not fit, and the times decided over a file
    // that already held lines: worth telling.
    bool timesDecided = false;
    // The mark this download leaves, once its lines are in the file.
    std::optional<DownloadMark> newMark;
};

// "<short date> <short time>", as the messages about a download name moments.
QString MomentText(const QDateTime &moment);

// Everything after a read-out has passed its checks: the records in ring
// order, their times counted back from `downloadedAt`, and the new ones
// appended to the register file after the two lines about the download.
// `progress` hears the text number of each stage (it may be empty). When the
// file's newest line cannot be read or lies after `downloadedAt`,
// `appendAnyway` is asked whether to append every event read out; without it
// the download stops there. When the file's newest event comes out of the
// read-out at another time, `askDisagreement` decides (without it the events
// are stored as read); the events at or before it are never appended again.
RegisterStoreResult StoreDownloadedRegister(
    const RegisterImage &image, bool voting, const KeyList &keys, const DateParts &downloadedAt,
    const QDateTime &processedAt, const QString &registerFile, const std::function<void(int textNumber)> &progress = {},
    const std::function<bool(const QString &question)> &appendAnyway = {},
    const std::function<DisagreementAnswer(const QString &question)> &askDisagreement = {},
    const std::optional<DownloadMark> &mark = std::nullopt, const QDateTime &downloadedAtUtc = QDateTime());
