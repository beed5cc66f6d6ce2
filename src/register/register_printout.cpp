/*
 * Builds the register's texts for screen and paper: vote texts, the Start and End marks, the
 * criteria line, the question asked before printing, and the printout itself.
 * RegisterPrintoutLines lays out its two headings once, in the constructor. Each forEachLine call
 * then hands out the first heading and reads the file again from offset 0, passing on every line
 * the filter accepts. The filter is restarted and its date order taken from the file on every
 * pass.
 */
#include "register/register_printout.h"

#include "register/register_reader.h"
#include "texts/load_text.h"

#include <array>

namespace {

const QString kIndent = QStringLiteral("   ");

QString Marker(int text)
{
    // The marker is the loaded text between two runs of ten stars, one blank on each side.
    const QString stars(10, QLatin1Char('*'));
    return stars + QLatin1Char(' ') + LoadText(text) + QLatin1Char(' ') + stars;
}

} // namespace

QString VoteText(int vote)
{
    switch (vote) {
    case 0:
        return QString();
    case 1:
        return LoadText(3503);
    case 2:
        return LoadText(3502);
    default:
        return LoadText(3504);
    }
}

QString StartMarkerText()
{
    return Marker(2209);
}
QString EndMarkerText()
{
    return Marker(2210);
}

QString CriteriaText(const QString &dateText, const QString &eventText)
{
    QString text = LoadText(2211);
    // With no criteria at all, text 2212 follows the heading in their place.
    if (dateText.isEmpty() && eventText.isEmpty())
        return text + LoadText(2212);
    if (!dateText.isEmpty())
        text += LoadText(2205) + QStringLiteral("=\"") + dateText + QLatin1Char('"');
    // The comma appears only when both criteria are set.
    if (!dateText.isEmpty() && !eventText.isEmpty())
        text += QLatin1Char(',');
    if (!eventText.isEmpty())
        text += LoadText(2208) + QStringLiteral("=\"") + eventText + QLatin1Char('"');
    return text;
}

qint64 CountPrintableLines(QFile &file, PrintFilter &filter)
{
    // The filter is restarted before counting, as forEachLine does before printing, so both passes
    // start from the same filter state.
    filter.restart();
    qint64 count = 0;
    ForEachAcceptedLine(file, filter, [&count](qint64, QByteArrayView) { ++count; });
    return count;
}

QString PrintQuestionText(const QString &popis, const QString &startText, const QString &finishText,
                          const QString &eventText, bool includeSystem, qint64 count)
{
    // The question's lines end in CR LF, and a blank line parts the heading from the conditions.
    const QString crlf = QStringLiteral("\r\n");
    QString text =
        LoadText(3016) + QStringLiteral(" \"") + popis + QStringLiteral("\" ") + LoadText(3017) + crlf + crlf;
    text += LoadText(3001) + QLatin1Char(':') + startText + crlf;
    text += LoadText(3002) + QLatin1Char(':') + finishText + crlf;
    if (!eventText.isEmpty())
        text += LoadText(3018) + eventText + crlf;
    if (includeSystem)
        text += LoadText(3019) + crlf;
    text += crlf + LoadText(3020) + QString::number(count);
    return text;
}

namespace {

void PrintColumnHeading(Printout &out, bool voting)
{
    out.setBold(true);
    out.setPointSize(10);
    out.print(kIndent + LoadText(3010));
    out.nextZone();
    out.print(LoadText(3011));
    out.nextZone();
    if (voting) {
        out.print(LoadText(3012));
        out.nextZone();
    }
    out.printLine(LoadText(3013));
    out.setBold(false);
}

} // namespace

RegisterPrintoutLines::RegisterPrintoutLines(QFile &file, const PrintFilter &filter, const QString &caption,
                                             bool voting)
    : file_(file), filter_(filter), voting_(voting)
{
    firstHeading_.setBold(true);
    firstHeading_.setPointSize(18);
    // The first page opens with the caption at 18 points and a blank line, then the column
    // heading.
    firstHeading_.printLine(kIndent + caption);
    firstHeading_.endLine();
    PrintColumnHeading(firstHeading_, voting);

    // Later pages: the lock's caption, smaller, and the column heading.
    Printout heading;
    heading.setBold(true);
    heading.setPointSize(12);
    heading.printLine(kIndent + caption);
    PrintColumnHeading(heading, voting);
    // Only the runs of the later-page heading are kept; the Printout built here is local.
    pageHeading_ = heading.runs();
}

bool RegisterPrintoutLines::forEachLine(const std::function<bool(const PrintLine &line)> &fn) const
{
    // The first heading goes through fn first; if fn stops there, the file is not read.
    if (!firstHeading_.forEachLine(fn))
        return false;
    filter_.restart();
    filter_.dateOrder = SlashOrderOfFile(file_);
    ForwardLineReader reader(file_, 0);
    qint64 start = 0;
    QByteArrayView bytes;
    // The runs of a line of the register, in the body's plain 10-point face.
    std::array<PrintRun, 4> runs;
    for (PrintRun &run : runs)
        run.then = PrintRun::Then::NextZone;
    while (reader.next(start, bytes)) {
        if (!filter_.accepts(bytes))
            continue;
        // The position is given as 0; only the record's texts are printed.
        const RegisterLine record = ParseRegisterBytes(0, bytes);
        // With voting, fn gets four runs (date, time, vote, event); without it, three. Only the
        // last run ends the line.
        qsizetype count = 0;
        runs[count++].text = kIndent + record.Date;
        runs[count++].text = record.Time;
        if (voting_)
            runs[count++].text = VoteText(record.Vote);
        runs[count].text = EventDisplayText(record);
        runs[count++].then = PrintRun::Then::EndLine;
        if (!fn({runs.data(), count}))
            return false;
        // The last run goes back to NextZone, so the array is in its starting state for the next
        // line.
        runs[count - 1].then = PrintRun::Then::NextZone;
    }
    return true;
}
