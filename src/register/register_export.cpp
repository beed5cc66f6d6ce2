#include "register/register_export.h"

#include "register/register_printout.h"
#include "register/register_reader.h"
#include "texts/load_text.h"

QStringList RegisterCsvHeader()
{
    return {LoadText(2205), LoadText(2206), LoadText(2207), LoadText(2208), LoadText(3859)};
}

QList<QStringList> RegisterCsvRows(QFile &file, ViewerFilter filter, bool voting)
{
    QList<QStringList> rows;
    ForEachAcceptedLine(file, filter, [&rows, voting](qint64 start, QByteArrayView line) {
        const RegisterLine parsed = ParseRegisterBytes(start + 1, line);
        const bool system = IsSystemLine(parsed);
        rows << QStringList{parsed.Date, parsed.Time, voting && !system ? VoteText(parsed.Vote) : QString(),
                            EventDisplayText(parsed), LoadText(system ? 3860 : 3861)};
    });
    return rows;
}
