// The warnings dialog's columns and their sort orders.
#include "storage/date_formats.h"
#include "support/locale_guard.h"
#include "warnings/alarm_file.h"
#include "warnings/warning_table.h"

#include <gtest/gtest.h>

namespace {

WarningRecord Seen(const QString &identifier, const QDateTime &when = {}, const QString &note = {})
{
    WarningRecord w;
    w.Identifier = identifier;
    w.LastSeen = when.isValid() ? DateTimeToDayCount(when) : 0;
    w.Note = note;
    return w;
}

QStringList Identifiers(const QVector<WarningRow> &rows)
{
    QStringList out;
    for (const WarningRow &row : rows)
        out << row.Identifier;
    return out;
}

} // namespace

// Last-seen times across midnight and a change of month, where the text
// would put 10.3. before 9.3. and 0:05 before 23:50; a warning never seen; two
// seen at the same moment (kept in identifier order either way); and the
// years before the day count's zero, whose fraction still counts forward.
TEST(WarningTable, SortsByLastSeenAsAMoment)
{
    const WarningList list{
        Seen("A10", QDateTime(QDate(2026, 3, 10), QTime(0, 5))),
        Seen("B09", QDateTime(QDate(2026, 3, 9), QTime(23, 50))),
        Seen("C00"),
        Seen("D10", QDateTime(QDate(2026, 3, 10), QTime(9, 0))),
        Seen("E01", QDateTime(QDate(2026, 4, 1), QTime(0, 0))),
        Seen("F10", QDateTime(QDate(2026, 3, 10), QTime(0, 5))),
        Seen("G29", QDateTime(QDate(1899, 12, 29), QTime(18, 0))),
        Seen("H29", QDateTime(QDate(1899, 12, 29), QTime(6, 0))),
    };
    QVector<WarningRow> rows = WarningRows(list);
    SortWarningRows(rows, WarningColumn::LastSeen, Qt::AscendingOrder);
    EXPECT_EQ(Identifiers(rows), (QStringList{"C00", "H29", "G29", "B09", "A10", "F10", "D10", "E01"}));
    SortWarningRows(rows, WarningColumn::LastSeen, Qt::DescendingOrder);
    EXPECT_EQ(Identifiers(rows), (QStringList{"E01", "D10", "A10", "F10", "B09", "G29", "H29", "C00"}));

    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    EXPECT_EQ(WarningCellText(rows[1], WarningColumn::LastSeen), "10.3.2026 9:00:00");
    EXPECT_EQ(WarningCellText(rows.back(), WarningColumn::LastSeen), "") << "never seen";
}

// Identifiers without regard to case; holders and notes in the regional order
// of letters (Č after C), an unknown holder first.
TEST(WarningTable, SortsTextsByColumn)
{
    const LocaleGuard putBack;
    QLocale::setDefault(QLocale(QLocale::Slovak, QLocale::Slovakia));
    const WarningList list{Seen("b2", {}, "zima"), Seen("A1", {}, QString::fromUtf8("Čaj")), Seen("C3", {}, "cukor"),
                           Seen("a0", {}, "Dom")};
    const QMap<QString, QString> holders{{"b2", QString::fromUtf8("Čierna")}, {"A1", "Cyril"}, {"C3", "adam"}};
    QVector<WarningRow> rows = WarningRows(list, [&](const QString &id) { return holders.value(id); });
    const struct {
        WarningColumn column;
        Qt::SortOrder order;
        QStringList expected;
    } cases[] = {
        {WarningColumn::Identifier, Qt::AscendingOrder, {"a0", "A1", "b2", "C3"}},
        {WarningColumn::Identifier, Qt::DescendingOrder, {"C3", "b2", "A1", "a0"}},
        {WarningColumn::Holder, Qt::AscendingOrder, {"a0", "C3", "A1", "b2"}},
        {WarningColumn::Note, Qt::AscendingOrder, {"C3", "A1", "a0", "b2"}},
        {WarningColumn::Note, Qt::DescendingOrder, {"b2", "a0", "A1", "C3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.column));
        SortWarningRows(rows, c.column, c.order);
        EXPECT_EQ(Identifiers(rows), c.expected);
    }
}
