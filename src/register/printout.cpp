/*
 * Collects runs of text, each with the bold flag and point size in force and a mark for what
 * follows it. forEachLine cuts the runs into lines at each EndLine. PlainLines turns those lines
 * into text, padding zones with blanks. PrintDocumentName turns a title into a queue or file name.
 */
#include "register/printout.h"

void Printout::print(const QString &text)
{
    runs_.append({text, bold_, size_, PrintRun::Then::Stay});
}

void Printout::nextZone()
{
    // If the last run already carries a move, an empty run is added so that move is kept. Two
    // endLine calls in a row therefore give an empty line.
    if (runs_.isEmpty() || runs_.last().then != PrintRun::Then::Stay)
        runs_.append({QString(), bold_, size_, PrintRun::Then::Stay});
    runs_.last().then = PrintRun::Then::NextZone;
}

void Printout::endLine()
{
    if (runs_.isEmpty() || runs_.last().then != PrintRun::Then::Stay)
        runs_.append({QString(), bold_, size_, PrintRun::Then::Stay});
    runs_.last().then = PrintRun::Then::EndLine;
}

void Printout::printLine(const QString &text)
{
    print(text);
    endLine();
}

bool Printout::forEachLine(const std::function<bool(const PrintLine &line)> &fn) const
{
    qsizetype first = 0;
    for (qsizetype i = 0; i < runs_.size(); ++i) {
        if (runs_[i].then != PrintRun::Then::EndLine)
            continue;
        // The line points into runs_, so it holds only while runs_ is not changed.
        if (!fn({runs_.constData() + first, i + 1 - first}))
            return false;
        first = i + 1;
    }
    // Runs after the last line end make a line of their own.
    return first == runs_.size() || fn({runs_.constData() + first, runs_.size() - first});
}

QStringList PlainLines(const PrintoutLines &printout)
{
    QStringList lines;
    printout.forEachLine([&lines](const PrintLine &line) {
        QString current;
        for (qsizetype i = 0; i < line.count; ++i) {
            const PrintRun &run = line.runs[i];
            current += run.text;
            if (run.then == PrintRun::Then::NextZone) {
                // Example: "Date" (4 characters) is padded to 14. A 14-character field goes to 28.
                const qsizetype next = (current.size() / Printout::kZoneWidth + 1) * Printout::kZoneWidth;
                current += QString(next - current.size(), QLatin1Char(' '));
            }
        }
        // Runs after the last line end count only when they print something.
        const bool ended = line.count > 0 && line.runs[line.count - 1].then == PrintRun::Then::EndLine;
        if (ended || !current.isEmpty())
            lines.append(current);
        return true;
    });
    return lines;
}

QString PrintDocumentName(const QString &title)
{
    QString name;
    name.reserve(title.size() + 2);
    for (const QChar c : title) {
        if (c == u':')
            name += QStringLiteral(" - ");
        else if (c.category() == QChar::Other_Control || QStringLiteral("/\\*?\"<>|").contains(c))
            name += u' ';
        else
            name += c;
    }
    // Spaces around a colon are collapsed by simplified. "a::b" becomes "a - - b" and then "a -
    // b".
    return name.simplified().replace(QStringLiteral(" - -"), QStringLiteral(" -"));
}
