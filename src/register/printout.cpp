#include "register/printout.h"

void Printout::print(const QString &text)
{
    runs_.append({text, bold_, size_, PrintRun::Then::Stay});
}

void Printout::nextZone()
{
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

QStringList Printout::plainLines() const
{
    QStringList lines;
    QString current;
    for (const PrintRun &run : runs_) {
        current += run.text;
        switch (run.then) {
        case PrintRun::Then::Stay:
            break;
        case PrintRun::Then::NextZone: {
            const qsizetype next = (current.size() / kZoneWidth + 1) * kZoneWidth;
            current += QString(next - current.size(), QLatin1Char(' '));
            break;
        }
        case PrintRun::Then::EndLine:
            lines.append(current);
            current.clear();
            break;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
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
    return name.simplified().replace(QStringLiteral(" - -"), QStringLiteral(" -"));
}
