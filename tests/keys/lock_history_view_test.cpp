/*
 * Checks two functions of the lock history view. HistoryChangeText turns an entry's change,
 * operation and subject into words, and FilteredHistory orders entries newest first and narrows
 * them by typed text. Entry builds a LockHistoryEntry from its five strings, so each case fits on
 * one line.
 */
#include "keys/lock_history_view.h"
#include "texts/load_text.h"

#include <gtest/gtest.h>

namespace {

// before and after stay empty unless given. Only the filtering test fills after or before, with
// text joined by " | ".
LockHistoryEntry Entry(const QString &change, const QString &operation, const QString &subject,
                       const QString &before = QString(), const QString &after = QString())
{
    LockHistoryEntry e;
    e.change = change;
    e.operation = operation;
    e.subject = subject;
    e.before = before;
    e.after = after;
    return e;
}

} // namespace

TEST(LockHistoryView, ChangesInWordsWithTheDetailAsTheDetailsWindowNamesIt)
{
    // Each case pairs an entry with the exact text expected. A details entry shows its field as
    // the details window names it, not as the stored key: Popis reads as Name of the lock.
    struct Case {
        LockHistoryEntry entry;
        QString shown;
    } cases[] = {
        {Entry("add", "import", "0100000000000001"), LoadText(4910) + " 0100000000000001 (" + LoadText(4916) + ")"},
        {Entry("delete", "", "0100000000000001"), LoadText(4911) + " 0100000000000001"},
        {Entry("details", "send", "CasPoslednejAktualizacie"),
         LoadText(4913) + " Last update (" + LoadText(4923) + ")"},
        {Entry("details", "rename", "Popis"), LoadText(4913) + " Name of the lock (" + LoadText(4922) + ")"},
        {Entry("details", "", "KontaktnaOsoba"), LoadText(4913) + " Contact person"},
        {Entry("merge", "", ""), LoadText(4917)},
        {Entry("remove", "", "Lobby"), LoadText(4927) + " Lobby"},
        // What a later version of the program may write reads as it stands.
        {Entry("split", "sort", "x"), "split x (sort)"},
    };
    // Streaming the expected text names the failing case, since several cases share the same
    // opening words.
    for (const Case &c : cases)
        EXPECT_EQ(HistoryChangeText(c.entry), c.shown) << qPrintable(c.shown);
}

TEST(LockHistoryView, NewestFirstNarrowedByHolderOrIdentifierAsTyped)
{
    // The entries are listed in the order they were recorded, so the delete, written last, is
    // expected first.
    const QVector<LockHistoryEntry> entries = {
        Entry("add", "import", "0100000000000001", "", QString::fromUtf8("Ľubomír Ďurčo | 1 | 3 |  | ")),
        Entry("add", "import", "01000000000000FF", "", "Eva Mala |  |  |  | "),
        Entry("delete", "", "0100000000000001", QString::fromUtf8("Ľubomír Ďurčo | 1 | 3 |  | ")),
    };
    // Each shown entry is reduced to its change and the last two characters of its subject, which
    // is enough to tell 01 from FF.
    auto subjects = [](const QVector<LockHistoryEntry> &shown) {
        QStringList out;
        for (const LockHistoryEntry &e : shown)
            out << e.change + ' ' + e.subject.right(2);
        return out;
    };
    // An empty filter keeps every entry and only reverses the order.
    EXPECT_EQ(subjects(FilteredHistory(entries, "")), (QStringList{"delete 01", "add FF", "add 01"}));
    // Without diacritics and in any case, as a holder is typed in a hurry.
    EXPECT_EQ(subjects(FilteredHistory(entries, "lubomir durco")), (QStringList{"delete 01", "add 01"}));
    // An identifier typed in spaced byte groups and lower case still finds 01000000000000FF, and
    // none of the 0100000000000001 entries.
    EXPECT_EQ(subjects(FilteredHistory(entries, "01 00 00 00 00 00 00 ff")), QStringList{"add FF"});
    // Text matching neither a holder nor an identifier leaves nothing.
    EXPECT_TRUE(FilteredHistory(entries, "Adam").isEmpty());
}
