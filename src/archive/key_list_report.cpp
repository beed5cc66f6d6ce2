/*
 * Composes a lock's key list in two forms from the same pieces: a block of lock details read from
 * the lock file, columns whose widths come from their heading texts, and one row per key sorted by
 * owner. KeyListPrintout lays these out for paper with a page heading; KeyListExportText joins
 * them with tabs and CR LF. Keys are taken from position 1, position 0 of the KeyList being
 * skipped.
 */
#include "archive/key_list_report.h"

#include "storage/profile_file.h"

#include <QHash>

namespace {

const QString kSection = QString::fromLatin1(kLockSection);
constexpr int kLabelWidth = 30;
const QString kIndent = QStringLiteral("   ");

// Right-aligned in room characters; a longer number is written whole.
QString rightAligned(int number, int room)
{
    // Example: 7 in room 3 gives "  7"; 1234 in room 3 stays "1234".
    return QString::number(number).rightJustified(room, u' ');
}

QString leftCut(const QString &text, int width)
{
    // Pads to width and, because truncate is true, cuts longer text, so these columns never exceed
    // their heading's width.
    return text.leftJustified(width, u' ', true);
}

} // namespace

KeyTableColumns KeyTableColumnsFor(bool withIdentifiers, const TextSource &text)
{
    KeyTableColumns columns;
    QString identifierHeading = text(withIdentifiers ? 3517 : 3524);
    if (withIdentifiers)
        identifierHeading = identifierHeading.leftJustified(16, u' '); // an identifier always fits
    columns.headings = {text(3515), text(3516), identifierHeading, text(3518), text(3519), text(3520)};
    // Each column is exactly as wide as its heading text; rows are padded or cut to those widths.
    for (const QString &heading : std::as_const(columns.headings))
        columns.widths.append(int(heading.size()));
    return columns;
}

QList<KeyTableRow> KeyTableRows(const KeyList &keys, const KeyTableColumns &columns, bool withIdentifiers)
{
    // The first position of each identifier in the lock, for column 2.
    QHash<QString, int> positions;
    // Walking backwards lets earlier positions overwrite later ones, so each identifier ends up
    // with its lowest position.
    for (int i = int(keys.size()) - 1; i >= 1; --i)
        positions[keys[i].Identifier] = i;

    KeyList sorted = keys;
    SortKeysByOwner(sorted);

    const QList<int> &w = columns.widths;
    QList<KeyTableRow> rows;
    rows.reserve(sorted.size());
    // Row numbers follow the sorted order, while the second column shows the key's first position
    // in the unsorted list.
    for (int row = 1; row < sorted.size(); ++row) {
        const KeyRecord &key = sorted[row];
        QString note = key.Note;
        // Apartment number, then floor, then note, each joined by a space when present: note
        // "bal", floor "3" and apartment "12" give "12 3 bal".
        if (!key.Floor.isEmpty())
            note = key.Floor + u' ' + note;
        if (!key.ApartmentNumber.isEmpty())
            note = key.ApartmentNumber + u' ' + note;
        // The first two columns are one narrower because PrintedRowLine adds ". " after them and "
        // " after the rest, so every column with its separator takes its width plus one.
        rows.append({
            rightAligned(row, w[0] - 1),
            rightAligned(positions.value(key.Identifier), w[1] - 1),
            withIdentifiers ? FixedIdentifier(key.Identifier).leftJustified(w[2], u' ') : QString(w[2], u' '),
            leftCut(key.Owner + u' ' + key.OrdinalNumber, w[3]),
            leftCut(key.VotingRight ? QStringLiteral("H") : QString(), w[4]),
            leftCut(note, w[5]),
        });
    }
    return rows;
}

QStringList LockDataBlock(const QString &lockFile, int keyCount, const TextSource &text)
{
    const ProfileSectionReader lock(lockFile, kSection);
    const std::pair<int, const char16_t *> items[] = {
        {3506, u"DatumInstalacie"},           {3507, u"VerziaZOR"},       {3508, u"CasPoslednejAktualizacie"},
        {3509, u"MenoProgramatoraZOR"},       {3510, u"KontaktnaOsoba"},  {3511, u"UmiestnenieZOR"},
        {3512, u"CasPoslednejZmenyVUdajoch"}, {3513, u"CasArchivovania"},
    };
    QStringList lines;
    for (const auto &[label, key] : items)
        lines.append(leftCut(text(label), kLabelWidth) + lock.read(QStringView(key)));
    lines.append(leftCut(text(3514), kLabelWidth) + QString::number(keyCount));
    return lines;
}

QString PrintedHeadingLine(const KeyTableColumns &columns)
{
    QString line(u' ');
    for (const QString &heading : columns.headings)
        line += heading + u' ';
    return line;
}

QString PrintedRowLine(const KeyTableRow &row)
{
    QString line(u' ');
    for (qsizetype i = 0; i < row.size(); ++i)
        line += row[i] + (i < 2 ? QStringLiteral(". ") : QStringLiteral(" "));
    return line;
}

Printout KeyListPrintout(const QString &lockFile, const KeyList &keys, bool withIdentifiers, const TextSource &text)
{
    // Size minus one for the unused slot 0; the max counts an empty list as 0 keys rather than -1.
    const int keyCount = std::max(0, int(keys.size()) - 1);
    Printout out;
    out.setBold(true);
    out.setPointSize(18);
    out.printLine(kIndent + IniRead(kSection, QStringLiteral("Popis"), lockFile));
    out.endLine();
    out.setBold(false);
    out.setPointSize(10);
    for (const QString &line : LockDataBlock(lockFile, keyCount, text))
        out.printLine(kIndent + line);
    out.printLine(kIndent);
    // Without keys the printout ends after the details block, with no table and no page heading.
    if (keyCount == 0)
        return out;
    const KeyTableColumns columns = KeyTableColumnsFor(withIdentifiers, text);
    out.setBold(true);
    out.printLine(kIndent + PrintedHeadingLine(columns));
    out.setBold(false);
    // Later pages: the lock's name and the column heading.
    Printout heading;
    heading.setBold(true);
    heading.setPointSize(12);
    heading.printLine(kIndent + IniRead(kSection, QStringLiteral("Popis"), lockFile));
    heading.setPointSize(10);
    heading.printLine(kIndent + PrintedHeadingLine(columns));
    out.setPageHeading(heading);
    for (const KeyTableRow &row : KeyTableRows(keys, columns, withIdentifiers))
        out.printLine(kIndent + PrintedRowLine(row));
    return out;
}

QString KeyListExportText(const QString &lockFile, const KeyList &keys, const TextSource &text)
{
    const int keyCount = std::max(0, int(keys.size()) - 1);
    QStringList lines;
    lines << IniRead(kSection, QStringLiteral("Popis"), lockFile) << QString();
    lines << LockDataBlock(lockFile, keyCount, text) << QString();
    if (keyCount > 0) {
        // The text export always includes identifiers, whatever the printout's question was
        // answered.
        const KeyTableColumns columns = KeyTableColumnsFor(true, text);
        lines << columns.headings.join(u'\t');
        for (const KeyTableRow &row : KeyTableRows(keys, columns, true))
            lines << u' ' + row.join(u'\t');
    }
    QString out;
    for (const QString &line : std::as_const(lines))
        out += line + QStringLiteral("\r\n");
    return out;
}
