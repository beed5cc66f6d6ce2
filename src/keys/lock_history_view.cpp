/*
 * Turns lock history entries into what the history window and its CSV export show: a readable
 * change text, a filtered list, headings and cells. Change and operation codes map to text
 * numbers, and an unknown code is shown as it stands. LockHistoryCsv reuses the window's cells but
 * keeps the local time whole.
 */
#include "keys/lock_history_view.h"

#include "storage/csv_file.h"
#include "storage/letter_folding.h"
#include "storage/lock_details_merge.h"
#include "storage/typed_identifier.h"
#include "texts/load_text.h"

#include <algorithm>

namespace {

int changeTextNumber(const LockHistoryEntry &e)
{
    if (e.change == u"add")
        return 4910;
    if (e.change == u"delete")
        return 4911;
    if (e.change == u"edit")
        return 4912;
    if (e.change == u"details")
        return 4913;
    if (e.change == u"merge")
        return 4917;
    if (e.change == u"remove")
        return 4927;
    // 0 marks an unknown change; HistoryChangeText then shows the raw code.
    return 0;
}

int operationTextNumber(const QString &operation)
{
    if (operation == u"download")
        return 4914;
    if (operation == u"restore")
        return 4915;
    if (operation == u"import")
        return 4916;
    if (operation == u"paste")
        return 4918;
    if (operation == u"rename")
        return 4922;
    if (operation == u"send")
        return 4923;
    if (operation == u"archive")
        return 4924;
    if (operation == u"new")
        return 4925;
    if (operation == u"compare")
        return 4926;
    return 0;
}

// A lock detail as the lock's details window names it, not by its entry in the file.
QString detailCaption(const QString &name)
{
    const int text = name == u"Popis"                       ? 4928
                     : name == u"DatumInstalacie"           ? 3105
                     : name == u"CasPoslednejZmenyVUdajoch" ? 3106
                     : name == u"CasPoslednejAktualizacie"  ? 3107
                     : name == u"CasArchivovania"           ? 3108
                                                            : 0;
    // Details named here take the window's own captions, and any other name takes DetailCaption's
    // text. A label's trailing colon is dropped in both cases.
    QString caption = text ? LoadText(text).trimmed() : DetailCaption(name);
    if (caption.endsWith(u':'))
        caption.chop(1);
    return caption;
}

} // namespace

QString HistoryChangeText(const LockHistoryEntry &entry)
{
    const int number = changeTextNumber(entry);
    QString text = number ? LoadText(number) : entry.change;
    if (!entry.subject.isEmpty())
        text += u' ' + (entry.change == u"details" ? detailCaption(entry.subject) : entry.subject);
    if (!entry.operation.isEmpty()) {
        const int operation = operationTextNumber(entry.operation);
        text += QStringLiteral(" (") + (operation ? LoadText(operation) : entry.operation) + u')';
    }
    return text;
}

QVector<LockHistoryEntry> FilteredHistory(const QVector<LockHistoryEntry> &entries, const QString &filter)
{
    const QString folded = FoldLetters(filter.trimmed());
    // The filter matches in two ways: as folded text in before, after or subject, or, normalised
    // as a typed identifier, inside the subject. An identifier typed in another form still finds
    // its key's entries.
    const QString identifier = NormalizeTypedIdentifier(filter);
    QVector<LockHistoryEntry> shown;
    // Walking backwards gives the result in the reverse of the input order.
    for (auto e = entries.crbegin(); e != entries.crend(); ++e) {
        // An empty filter keeps every entry.
        const bool keep = folded.isEmpty() || FoldLetters(e->before).contains(folded) ||
                          FoldLetters(e->after).contains(folded) || FoldLetters(e->subject).contains(folded) ||
                          (!identifier.isEmpty() && e->subject.contains(identifier));
        if (keep)
            shown.append(*e);
    }
    return shown;
}

QStringList HistoryHeadings()
{
    return {LoadText(4901), LoadText(4902), LoadText(4903), LoadText(4904),
            LoadText(4905), LoadText(4906), LoadText(4907)};
}

QStringList HistoryCells(const LockHistoryEntry &entry)
{
    // The local time is cut to its first 19 characters (date and time to the second), with the 'T'
    // replaced by a space.
    return {entry.utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            entry.local.left(19).replace(u'T', u' '),
            entry.host,
            entry.user,
            HistoryChangeText(entry),
            entry.before,
            entry.after};
}

QByteArray LockHistoryCsv(const QVector<LockHistoryEntry> &entries, QChar separator)
{
    QList<QStringList> rows;
    rows.reserve(entries.size());
    for (const LockHistoryEntry &e : entries) {
        QStringList row = HistoryCells(e);
        // Column 1 is the local time; the CSV keeps the full text instead of the window's
        // shortened form.
        row[1] = e.local; // with its offset
        rows << row;
    }
    return CsvDocument(HistoryHeadings(), rows, separator);
}
