#include "register/register_export.h"

#include "register/register_printout.h"
#include "register/register_reader.h"
#include "storage/csv_file.h"
#include "texts/load_text.h"

QStringList RegisterCsvHeader()
{
    return {LoadText(2205), LoadText(2206), LoadText(2207), LoadText(2208), LoadText(3859)};
}

namespace {

template <typename Fn>
void forEachRow(QFile &file, ViewerFilter &filter, bool voting, Fn fn)
{
    const QString systemMark = LoadText(3860), eventMark = LoadText(3861);
    ForEachAcceptedLine(file, filter, [&](qint64 start, QByteArrayView line) {
        const RegisterLine parsed = ParseRegisterBytes(start + 1, line);
        const bool system = IsSystemLine(parsed);
        fn(QStringList{parsed.Date, parsed.Time, voting && !system ? VoteText(parsed.Vote) : QString(),
                       EventDisplayText(parsed), system ? systemMark : eventMark});
    });
}

}  // namespace

QList<QStringList> RegisterCsvRows(QFile &file, ViewerFilter filter, bool voting)
{
    QList<QStringList> rows;
    forEachRow(file, filter, voting, [&rows](QStringList row) { rows << std::move(row); });
    return rows;
}

bool WriteRegisterCsv(QFile &file, ViewerFilter filter, bool voting, const QString &path, QChar separator,
                      QString *failure)
{
    return WriteCsvFileStreamed(
        path, RegisterCsvHeader(), separator,
        [&](CsvStream &csv) {
            bool ok = true;
            // A failed write ends the file's use; the rest of the lines are
            // still read but no longer turned into text.
            forEachRow(file, filter, voting, [&](const QStringList &row) { ok = ok && csv.addRow(row); });
            return ok;
        },
        failure);
}
