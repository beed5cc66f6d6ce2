/*
 * Reads and builds the tab-separated lines of a register file. ParseRegisterLine splits a decoded
 * line into a RegisterLine; IsSystemLine and EventDisplayText interpret the "@ " prefix of the
 * lines a download writes about itself; RegisterOwnerText, ComposeEventLine and ComposeSystemLine
 * build the text of new lines, with the date and time written by WriteRegisterDate and
 * WriteRegisterTime in the file's style.
 */
#include "register/register_line.h"

#include "storage/date_formats.h"

namespace {
const QString kSystemPrefix = QStringLiteral("@ ");
}

void ParseRegisterLine(RegisterLine &record, qint64 position, const QString &line)
{
    record.Position = position;
    // The vote is reset so that a reused record never keeps the vote of the line before.
    record.Vote = 0;
    const qsizetype t1 = line.indexOf(QLatin1Char('\t'));
    // Without a TAB the whole line is the event, and Date and Time keep what the record held.
    if (t1 < 0) {
        record.Event = line;
        return;
    }
    record.Date = line.left(t1);
    const qsizetype t2 = line.indexOf(QLatin1Char('\t'), t1 + 1);
    if (t2 < 0) {
        // Never written by the program; the rest is the most useful reading.
        record.Event = line.mid(t1 + 1);
        return;
    }
    record.Time = line.mid(t1 + 1, t2 - t1 - 1);
    const qsizetype t3 = line.indexOf(QLatin1Char('\t'), t2 + 1);
    if (t3 < 0) {
        record.Event = line.mid(t2 + 1);
        return;
    }
    record.Event = line.mid(t2 + 1, t3 - t2 - 1);
    const qsizetype t4 = line.indexOf(QLatin1Char('\t'), t3 + 1);
    // The vote ends at a fourth TAB; any fields after it are ignored.
    const QString vote = t4 < 0 ? line.mid(t3 + 1) : line.mid(t3 + 1, t4 - t3 - 1);
    bool ok = false;
    // A vote of "2 " reads as 2; text that is not a number leaves 0.
    const int value = vote.trimmed().toInt(&ok);
    if (ok)
        record.Vote = value;
}

bool IsSystemLine(const RegisterLine &line)
{
    return line.Event.startsWith(kSystemPrefix);
}

QString EventDisplayText(const RegisterLine &line)
{
    const QString text = IsSystemLine(line) ? line.Event.mid(kSystemPrefix.size()) : line.Event;
    return line.Cut ? text + QStringLiteral(" [...]") : text;
}

QString RegisterOwnerText(const QString &owner, int slot, const QString &ordinalNumber)
{
    QString text = owner.trimmed();
    // An empty or blank owner in slot 7 becomes "!7!", and with the ordinal number "3" it becomes
    // "!7! 3".
    if (text.isEmpty())
        text = QStringLiteral("!%1!").arg(slot);
    if (!ordinalNumber.isEmpty())
        text += QLatin1Char(' ') + ordinalNumber;
    return text;
}

QString ComposeEventLine(const QDateTime &when, const QString &ownerText, bool votingLock, int vote,
                         const RegisterDateStyle &style)
{
    QString line = WriteRegisterDate(when.date(), style) + QLatin1Char('\t') + WriteRegisterTime(when.time(), style) +
                   QLatin1Char('\t') + ownerText;
    // Without a vote field the line has three fields and reads back with Vote 0.
    if (votingLock)
        line += QLatin1Char('\t') + QString::number(vote);
    return line;
}

QString ComposeSystemLine(const QDateTime &when, const QString &text, const RegisterDateStyle &style)
{
    // A system line has the same date and time fields as an event line, then the "@ " prefix and
    // no vote.
    return WriteRegisterDate(when.date(), style) + QLatin1Char('\t') + WriteRegisterTime(when.time(), style) +
           QLatin1Char('\t') + kSystemPrefix + text;
}
