#pragma once

#include "register/register_dates.h"

#include <QDateTime>
#include <QString>

// One line of a lock's register file ("<lock>.log" beside the lock file):
// date TAB time TAB event [TAB vote], Windows-1250, CRLF. The event is the
// key's owner text, or "@ " and a text for the lines a download writes about
// itself.
struct RegisterLine {
    qint64 Position = 0; // where the line starts in the file, or 0
    QString Date;
    QString Time;
    QString Event;
    int Vote = 0; // 0 no vote, 1 no, 2 yes, 3 cancel; 0 without a fourth field
    // Only part of the line is here: it was far longer than any register line.
    bool Cut = false;
};

// Fills `record` from one line without its line end. Never fails: fields that
// are not there keep what `record` held, except Position and Vote, which are
// always set. A line with a single TAB is read as date TAB event.
void ParseRegisterLine(RegisterLine &record, qint64 position, const QString &line);

// Whether the line is one the program wrote about a download, not an event.
bool IsSystemLine(const RegisterLine &line);
// The event text as shown: a system line without its "@ ", a cut line with a
// mark at its end.
QString EventDisplayText(const RegisterLine &line);

// The owner text of an event: the trimmed owner, or "!slot!" when it is empty
// (slot counted from 1), followed by a blank and the ordinal number when there
// is one.
QString RegisterOwnerText(const QString &owner, int slot, const QString &ordinalNumber);

// The lines a download writes, without their CR LF, dates and times in the
// file's style (the regional short formats for a new file). The vote is
// written only for a lock in voting mode.
QString ComposeEventLine(const QDateTime &when, const QString &ownerText, bool votingLock, int vote,
                         const RegisterDateStyle &style = {});
QString ComposeSystemLine(const QDateTime &when, const QString &text, const RegisterDateStyle &style = {});
