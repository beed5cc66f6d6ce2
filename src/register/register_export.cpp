#include "register/register_export.h"

#include "register/register_printout.h"
#include "register/register_reader.h"
#include "storage/csv_code_page_fields.h"
#include "storage/csv_file.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

QStringList RegisterCsvHeader()
{
    return {LoadText(2205), LoadText(2206), LoadText(2207), LoadText(2208), LoadText(3859)};
}

namespace {

QStringList rowOf(const RegisterLine &parsed, bool voting)
{
    const bool system = IsSystemLine(parsed);
    return {parsed.Date, parsed.Time, voting && !system ? VoteText(parsed.Vote) : QString(), EventDisplayText(parsed),
            LoadText(system ? 3860 : 3861)};
}

// The vote of a line as ParseRegisterLine reads it: the field after the
// event, 0 when there is none or it is not a number.
int voteOf(QByteArrayView line, const RawRegisterFields &fields)
{
    const qsizetype afterEvent = fields.event.data() - line.data() + fields.event.size();
    if (afterEvent >= line.size())
        return 0;
    QByteArrayView field = line.sliced(afterEvent + 1);
    const qsizetype tab = field.indexOf('\t');
    if (tab >= 0)
        field = field.first(tab);
    bool ok = false;
    const int vote = Windows1250::decode(field.data(), field.size()).trimmed().toInt(&ok);
    return ok ? vote : 0;
}

// The rows of the export written straight from the register's bytes into the
// file's bytes, the same as the rows of text RegisterCsvRows gives. A line
// longer than a parsed line keeps goes the way through text.
class RegisterCsvRowWriter {
public:
    RegisterCsvRowWriter(bool voting, QChar separator)
        : voting_(voting), fields_(separator), separator_(QString(separator).toUtf8())
    {
        systemMark_ = CsvField(LoadText(3860), separator).toUtf8() + "\r\n";
        eventMark_ = CsvField(LoadText(3861), separator).toUtf8() + "\r\n";
        for (int vote = 0; vote < 4; ++vote)
            votes_[vote] = CsvField(VoteText(vote), separator).toUtf8();
    }

    bool add(CsvStream &csv, qint64 start, QByteArrayView line)
    {
        if (line.size() > kKeptLineBytes)
            return csv.addRow(rowOf(ParseRegisterBytes(start + 1, line), voting_));
        const RawRegisterFields raw = SplitRegisterBytes(line);
        row_.truncate(0);
        fields_.append(row_, raw.date);
        row_ += separator_;
        fields_.append(row_, raw.time);
        row_ += separator_;
        if (voting_ && !raw.system) {
            const int vote = voteOf(line, raw);
            row_ += votes_[vote >= 0 && vote < 3 ? vote : 3];
        }
        row_ += separator_;
        fields_.append(row_, raw.system ? raw.event.sliced(2) : raw.event);
        row_ += separator_;
        row_ += raw.system ? systemMark_ : eventMark_;
        return csv.addEncodedRow(row_);
    }

private:
    bool voting_;
    Windows1250CsvFields fields_;
    QByteArray separator_;
    QByteArray systemMark_, eventMark_;
    QByteArray votes_[4];
    QByteArray row_;
};

} // namespace

QList<QStringList> RegisterCsvRows(QFile &file, ViewerFilter filter, bool voting)
{
    QList<QStringList> rows;
    ForEachAcceptedLine(file, filter, [&](qint64 start, QByteArrayView line) {
        rows << rowOf(ParseRegisterBytes(start + 1, line), voting);
    });
    return rows;
}

bool WriteRegisterCsv(QFile &file, ViewerFilter filter, bool voting, const QString &path, QChar separator,
                      QString *failure)
{
    return WriteCsvFileStreamed(
        path, RegisterCsvHeader(), separator,
        [&](CsvStream &csv) {
            RegisterCsvRowWriter writer(voting, separator);
            bool ok = true;
            // A failed write ends the file's use; the rest of the lines are
            // still read but no longer turned into rows.
            ForEachAcceptedLine(file, filter,
                                [&](qint64 start, QByteArrayView line) { ok = ok && writer.add(csv, start, line); });
            return ok;
        },
        failure);
}
