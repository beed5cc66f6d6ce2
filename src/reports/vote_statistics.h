#pragma once

#include "storage/lock_file.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class Printout;
class QIODevice;

// The text a key's events carry in the register: its owner and, when it has
// one, a blank and its ordinal number.
QString KeyDisplayName(const KeyRecord &key);

// The keys the statistics work on: a copy of the lock's keys sorted by owner.
KeyList VoteWorkingKeyList(const KeyList &keys);

// Reading the interval boxes of the statistics window.
struct VoteIntervalCheck {
    enum class Problem { None, BadStart, BadFinish, StartNotBeforeFinish };
    Problem problem = Problem::None;
    QDateTime start;
    QDateTime finish;
    QString message() const; // the warning for the problem, empty for None
};
VoteIntervalCheck CheckVoteInterval(const QString &startText, const QString &finishText);

// The default interval: today from 00:00 to 23:59, as the boxes show it.
QString VoteIntervalText(const QDateTime &moment);

struct VoteResult {
    QStringList statuses; // per key of the working list: its vote text, or the no-voting-right form
    int yes = 0;
    int no = 0;
    int noVote = 0;
    int total = 0; // keys with a voting right
    int keys = 0;
    int unreadable = 0; // event lines left out because their date or time does not read
};

// Takes the last vote of each key within start..finish (both included) from
// the register, read from the device's current position to its end, and sums
// the votes of the keys with a voting right. Event lines whose date or time
// does not read are left out and counted in `unreadable`. False when the register cannot be read.
bool EvaluateVotes(QIODevice &registerFile, const KeyList &working, const QDateTime &start, const QDateTime &finish,
                   VoteResult &result, QString *error = nullptr);

// The report as lines: heading, interval, the per-owner list when showNames,
// the result lines, and how many lines could not be read when there were any.
QStringList VoteReportLines(const QString &heading, const QDateTime &start, const QDateTime &finish,
                            const KeyList &working, const VoteResult &result, bool showNames);

// The same report as it goes on paper.
Printout VoteReportPrintout(const QStringList &reportLines, bool showNames);
