/*
 * Reads a parsed CSV table into keys for the lock. Headings are matched to key fields, then each
 * data row is checked against the current key list and marked new, update, unchanged or error.
 * GuessKeyColumns or DefaultKeyColumns give the mapping that PreviewKeyImport uses, and
 * ApplyKeyImport then works from that preview. Because a preview's row positions index the key
 * list it was built from, it has to be rebuilt when the mapping, the header choice or the keys
 * change. A row keeps its first failure as its reason; otherwise it lists remarks on what was
 * altered.
 */
#include "keys/key_csv_import.h"

#include "keys/key_list_ops.h"
#include "storage/key_identifier.h"
#include "storage/letter_folding.h"
#include "storage/typed_identifier.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace {

// A heading as compared: letters folded, everything but letters dropped.
QString headingForm(const QString &text)
{
    // Spaces, digits and punctuation drop out, so "Key owner:" and "Key-owner" give the same form.
    QString out;
    for (const QChar c : FoldLetters(text)) {
        if (c.isLetter())
            out += c;
    }
    return out;
}

// Words that name a field inside a heading, in the order they are tried:
// "Key owner" names the owner, not the identifier.
struct HeadingWord {
    const char *word;
    KeyColumn column;
};
// The order matters because the first word the heading contains wins. "Key owner" holds both KEY
// and OWNER, and OWNER is tried first. Short words such as ID come last, so a longer word in the
// same heading takes precedence.
const HeadingWord kHeadingWords[] = {
    {"VOTING", KeyColumn::VotingRight},
    {"VOTE", KeyColumn::VotingRight},
    {"HLASOV", KeyColumn::VotingRight},
    {"ORDINAL", KeyColumn::OrdinalNumber},
    {"PORADOV", KeyColumn::OrdinalNumber},
    {"APARTMENT", KeyColumn::ApartmentNumber},
    {"FLAT", KeyColumn::ApartmentNumber},
    {"BYT", KeyColumn::ApartmentNumber},
    {"FLOOR", KeyColumn::Floor},
    {"STOREY", KeyColumn::Floor},
    {"POSCHOD", KeyColumn::Floor},
    {"NOTE", KeyColumn::Note},
    {"POZNAM", KeyColumn::Note},
    {"REMARK", KeyColumn::Note},
    {"COMMENT", KeyColumn::Note},
    {"HOLDER", KeyColumn::Owner},
    {"OWNER", KeyColumn::Owner},
    {"MAJITEL", KeyColumn::Owner},
    {"TENANT", KeyColumn::Owner},
    {"NAJOMNIK", KeyColumn::Owner},
    {"DRZITEL", KeyColumn::Owner},
    {"NAME", KeyColumn::Owner},
    {"MENO", KeyColumn::Owner},
    {"IDENTIF", KeyColumn::Identifier},
    {"KEY", KeyColumn::Identifier},
    {"KLUC", KeyColumn::Identifier},
    {"CHIP", KeyColumn::Identifier},
    {"ID", KeyColumn::Identifier},
};

KeyColumn columnOfHeading(const QString &heading)
{
    const QString form = headingForm(heading);
    // A heading with no letters at all, such as a blank or a number, names no field.
    if (form.isEmpty())
        return KeyColumn::None;
    // Exact matches with the export's own headings are tried before any word, so an exported file
    // always maps back to the same columns.
    for (int c = 0; c < kKeyColumnCount; ++c) {
        if (form == headingForm(KeyColumnName(KeyColumn(c))))
            return KeyColumn(c);
    }
    for (const HeadingWord &w : kHeadingWords) {
        if (form.contains(QLatin1String(w.word)))
            return w.column;
    }
    return KeyColumn::None;
}

std::optional<bool> votingValue(const QString &text)
{
    const QString form = headingForm(text);
    static const QStringList yes = {"TRUE", "YES", "Y", "ANO", "A", "X", "H", "PRAVDA"};
    static const QStringList no = {"", "FALSE", "NO", "N", "NIE", "NEPRAVDA"};
    const QString trimmed = text.trimmed();
    // "1" and "0" are checked on the trimmed text because headingForm drops digits. The export's
    // own yes/no texts are accepted as well.
    if (trimmed == u'1' || yes.contains(form) || form == headingForm(LoadText(4827)))
        return true;
    // The empty form is in the no list, but it only counts when the cell itself is blank. For "-",
    // the form is empty while the trimmed text is not, so the result is none and the row fails.
    if (trimmed == u'0' || (no.contains(form) && (form.isEmpty() == trimmed.isEmpty())) ||
        form == headingForm(LoadText(4828)))
        return false;
    return std::nullopt;
}

bool isEmptyRow(const QStringList &row)
{
    for (const QString &field : row) {
        if (!field.trimmed().isEmpty())
            return false;
    }
    return true;
}

// The text field a column fills; the identifier for those that are none.
QString KeyRecord::*memberOf(KeyColumn column)
{
    switch (column) {
    case KeyColumn::Owner:
        return &KeyRecord::Owner;
    case KeyColumn::OrdinalNumber:
        return &KeyRecord::OrdinalNumber;
    case KeyColumn::Floor:
        return &KeyRecord::Floor;
    case KeyColumn::ApartmentNumber:
        return &KeyRecord::ApartmentNumber;
    case KeyColumn::Note:
        return &KeyRecord::Note;
    default:
        return &KeyRecord::Identifier;
    }
}

// The existing key with the fields the file maps taken from the row.
KeyRecord updatedKey(const KeyRecord &existing, const KeyRecord &row, const KeyColumnMapping &mapping)
{
    // Starts from the existing key, so fields the file does not map keep their values. The
    // identifier is never written, since it is what matched the row to this key.
    KeyRecord key = existing;
    for (const KeyColumn column : mapping) {
        if (column == KeyColumn::VotingRight)
            key.VotingRight = row.VotingRight;
        else if (column != KeyColumn::None && column != KeyColumn::Identifier)
            key.*memberOf(column) = row.*memberOf(column);
    }
    return key;
}

} // namespace

KeyColumnMapping GuessKeyColumns(const QStringList &header)
{
    KeyColumnMapping mapping;
    // A second column naming an already taken field maps to None. With the headings "Owner",
    // "Name", the result is Owner, None.
    bool taken[kKeyColumnCount] = {};
    for (const QString &heading : header) {
        KeyColumn column = columnOfHeading(heading);
        if (column != KeyColumn::None && taken[int(column)])
            column = KeyColumn::None;
        if (column != KeyColumn::None)
            taken[int(column)] = true;
        mapping << column;
    }
    return mapping;
}

bool LooksLikeHeader(const QStringList &row)
{
    bool names = false;
    for (const QString &field : row) {
        // A cell that normalises to a valid identifier (problem 0) marks the row as a key,
        // whatever the other cells say.
        if (KeyIdentifierProblem(NormalizeTypedIdentifier(field)) == 0)
            return false;
        names = names || columnOfHeading(field) != KeyColumn::None;
    }
    return names;
}

KeyColumnMapping DefaultKeyColumns(int columns)
{
    KeyColumnMapping mapping;
    // Columns past the seven key fields map to None.
    for (int c = 0; c < columns; ++c)
        mapping << (c < kKeyColumnCount ? KeyColumn(c) : KeyColumn::None);
    return mapping;
}

KeyImportPreview PreviewKeyImport(const CsvTable &table, bool hasHeader, const KeyColumnMapping &mapping,
                                  const KeyList &keys)
{
    KeyImportPreview preview;
    // With a heading row, its width sets the column count: shorter rows fail below, and extra
    // fields of longer rows are ignored. Without one, the widest row sets it.
    if (hasHeader && !table.rows.isEmpty()) {
        preview.columns = int(table.rows.front().size());
    } else {
        for (const QStringList &row : table.rows)
            preview.columns = std::max(preview.columns, int(row.size()));
    }
    preview.mapping = mapping;
    // The mapping is padded with None, or cut, to exactly the column count.
    preview.mapping.resize(preview.columns, KeyColumn::None);
    bool mapped[kKeyColumnCount] = {};
    for (const KeyColumn column : preview.mapping) {
        if (column != KeyColumn::None)
            mapped[int(column)] = true;
    }

    QHash<QString, int> positions; // identifier -> position on the lock
    // Walking from last to first leaves the lowest position for a repeated identifier, since each
    // insert replaces the one before.
    for (int i = int(keys.size()) - 1; i >= 1; --i)
        positions.insert(keys[i].Identifier, i);
    QHash<QString, int> firstRecord; // identifier -> record that brought it

    for (qsizetype r = hasHeader ? 1 : 0; r < table.rows.size(); ++r) {
        const QStringList &fields = table.rows[r];
        if (isEmptyRow(fields))
            continue;
        KeyImportRow row;
        // Records count from 1, so with a heading row the first data row is record 2.
        row.record = int(r + 1);
        row.fields = fields;
        QStringList remarks;
        // Only the first failure is kept as the reason. Later checks still run, but they cannot
        // replace it.
        auto fail = [&row](const QString &reason) {
            if (row.reason.isEmpty())
                row.reason = reason;
        };
        if (fields.size() < preview.columns)
            fail(LoadText(4854).arg(fields.size()).arg(preview.columns));

        QString identifier;
        QString voting;
        for (qsizetype c = 0; c < preview.mapping.size() && c < fields.size(); ++c) {
            const KeyColumn column = preview.mapping[c];
            if (column == KeyColumn::None)
                continue;
            // The export's apostrophe guard is taken off before trimming.
            QString value = SpreadsheetFieldValue(fields[c]).trimmed();
            if (column == KeyColumn::Identifier) {
                identifier = value;
                continue;
            }
            if (column == KeyColumn::VotingRight) {
                voting = value;
                continue;
            }
            // Line breaks become spaces, CRLF first so that it gives one space rather than two.
            // This only adds a remark; the row still passes.
            if (value.contains(u'\n') || value.contains(u'\r')) {
                value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                value.replace(u'\n', u' ');
                value.replace(u'\r', u' ');
                remarks << LoadText(4862).arg(KeyColumnName(column));
            }
            // The owner shares its file entry with the identifier, so its limit is 254 - 17 = 237.
            const int limit = column == KeyColumn::Owner ? kMaxOwnerLength : kMaxFieldLength;
            if (value.size() > limit)
                fail(LoadText(4858).arg(KeyColumnName(column)).arg(limit));
            if (const QString outside = Windows1250::charactersOutside(value); !outside.isEmpty())
                fail(LoadText(4859).arg(KeyColumnName(column), outside));
            row.key.*memberOf(column) = value;
        }
        // The voting column is only read when some column maps it; a blank cell then means false.
        if (mapped[int(KeyColumn::VotingRight)]) {
            if (const std::optional<bool> value = votingValue(voting))
                row.key.VotingRight = *value;
            else
                fail(LoadText(4860).arg(voting));
        }

        // The forms people type identifiers in, and the number engraved on the key.
        const QString typed = NormalizeTypedIdentifier(identifier);
        // An identifier that fails the check can still pass when it reads as an engraved number.
        // It is then stored in that form, and a remark says so.
        if (typed.isEmpty()) {
            fail(LoadText(4855));
        } else if (const int problem = KeyIdentifierProblem(typed)) {
            if (const std::optional<QString> engraved = EngravedIdentifierReading(typed)) {
                row.key.Identifier = *engraved;
                remarks << LoadText(4861);
            } else {
                fail(LoadText(problem));
            }
        } else {
            row.key.Identifier = typed;
        }

        // Only rows without a failure claim their identifier. A failing row therefore never blocks
        // a later row, while a later duplicate fails and names the first record.
        if (row.reason.isEmpty()) {
            const auto earlier = firstRecord.constFind(row.key.Identifier);
            if (earlier != firstRecord.constEnd())
                fail(LoadText(4856).arg(*earlier));
            else
                firstRecord.insert(row.key.Identifier, row.record);
        }
        if (row.reason.isEmpty()) {
            // Position 0 means no key on the lock has this identifier.
            row.existing = positions.value(row.key.Identifier, 0);
            if (row.existing) {
                const KeyRecord &existing = keys[row.existing];
                // The row is Unchanged when applying its mapped fields would leave the key exactly
                // as it is.
                row.status = updatedKey(existing, row.key, preview.mapping) == existing
                                 ? KeyImportRow::Status::Unchanged
                                 : KeyImportRow::Status::Update;
                // For an existing key, an empty owner only matters when the file maps the owner
                // column; otherwise the key keeps its owner. A new key always needs one.
                if (mapped[int(KeyColumn::Owner)] && row.key.Owner.isEmpty())
                    fail(LoadText(4857));
            } else {
                row.status = KeyImportRow::Status::New;
                if (row.key.Owner.isEmpty())
                    fail(LoadText(4857));
            }
        }
        if (!row.reason.isEmpty()) {
            row.status = KeyImportRow::Status::Error;
        } else {
            // On success, the reason field carries the remarks, joined by "; ".
            row.reason = remarks.join(QStringLiteral("; "));
        }
        switch (row.status) {
        case KeyImportRow::Status::New:
            ++preview.newCount;
            break;
        case KeyImportRow::Status::Update:
            ++preview.updateCount;
            break;
        case KeyImportRow::Status::Unchanged:
            ++preview.unchangedCount;
            break;
        case KeyImportRow::Status::Error:
            ++preview.errorCount;
            break;
        }
        preview.rows << row;
    }
    // Only an empty table, or one with just a heading row, gives 4864. The missing identifier
    // column is reported only when there are rows.
    if (preview.rows.isEmpty())
        preview.problem = LoadText(4864);
    else if (!mapped[int(KeyColumn::Identifier)])
        preview.problem = LoadText(4863);
    return preview;
}

KeyList ApplyKeyImport(const KeyList &keys, const KeyImportPreview &preview, bool updateExisting)
{
    KeyList result = keys;
    // A preview with a problem changes nothing.
    if (!preview.problem.isEmpty())
        return result;
    for (const KeyImportRow &row : preview.rows) {
        if (row.status == KeyImportRow::Status::New) {
            KeyRecord key = row.key;
            // New keys get their identifier fitted by FixedIdentifier, as keys typed in the dialog
            // do.
            key.Identifier = FixedIdentifier(key.Identifier);
            result.append(key);
        } else if (row.status == KeyImportRow::Status::Update && updateExisting) {
            // row.existing indexes the key list given to PreviewKeyImport. Unchanged and error
            // rows are never applied.
            result[row.existing] = updatedKey(result[row.existing], row.key, preview.mapping);
        }
    }
    return result;
}

QString CsvEncodingName(CsvEncoding encoding)
{
    // Encoding names are texts from 4833 on, in enum order.
    return LoadText(4833 + int(encoding));
}

QString CsvSeparatorName(QChar separator)
{
    // Text 4837 names ';', 4838 names ',', and 4839 names any other separator.
    return LoadText(separator == u';' ? 4837 : separator == u',' ? 4838 : 4839);
}
