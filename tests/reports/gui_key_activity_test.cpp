/*
 * Drives the key activity window on a small Windows-1250 register. It covers which keys are marked
 * as not seen, the summary line, selecting those keys at once, removing them through an injected
 * callback, and exporting to CSV. A scripted prompter answers the export's file question.
 */
#include "keys/key_test_ids.h"
#include "reports/gui_key_activity.h"
#include "storage/date_formats.h"
#include "storage/windows1250.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

TEST(KeyActivityWindow, MarksTheKeysNotSeenSelectsThemAtOnceAndRemovesThroughTheKeyList)
{
    TempDir dir;
    // Adam's only entry is from March. Bea 1 appears twice from September on. Cyril never appears.
    dir.write("House.log", Windows1250::encode(QString::fromUtf8("1.3.2026\t10:00\tAdam\r\n"
                                                                 "2.9.2026\t10:00\tBea 1\r\n"
                                                                 "3.12.2026\t10:00\tBea 1\r\n")));
    const KeyList keys = TestKeyList({TestKey(1, "Adam"), TestKey(2, "Bea", "1"), TestKey(3, "Cyril")});
    ScriptedPrompter prompter;
    // Today is 14.12.2026, and the not-seen-since date is expected six months earlier, 14.6.2026.
    KeyActivityWindow window(prompter, dir.file("House.log"), keys, QDate(2026, 12, 14));
    ASSERT_EQ(window.tblKeys->rowCount(), 3);
    EXPECT_EQ(window.dtpNotSince->date(), QDate(2026, 6, 14));
    window.dtpFrom->setDate(QDate(2026, 9, 1));

    // Rows as sorted on screen: find them by identifier.
    auto rowOf = [&](int serial) {
        for (int r = 0; r < window.tblKeys->rowCount(); ++r) {
            if (window.tblKeys->item(r, 0)->text() == TestKeyId(serial))
                return r;
        }
        return -1;
    };
    // Bea 1 has two entries on or after the From date of 1.9.2026. Adam's only entry predates
    // 14.6.2026 and Cyril has none, so the two get different texts in column 4 and Bea gets none.
    EXPECT_EQ(window.tblKeys->item(rowOf(2), 3)->text(), "2");
    EXPECT_EQ(window.tblKeys->item(rowOf(1), 4)->text(), LoadText(4878));
    EXPECT_EQ(window.tblKeys->item(rowOf(3), 4)->text(), LoadText(4877));
    EXPECT_TRUE(window.tblKeys->item(rowOf(2), 4)->text().isEmpty());
    EXPECT_EQ(window.lblSummary->text(),
              LoadText(4885).arg(3).arg(2).arg(DateFormats::formatShortDate(QDate(2026, 6, 14))).arg(1));

    window.cmdSelectNotSeen->click();
    auto identifiers = [](const QVector<KeyRecord> &keys) {
        QStringList ids;
        for (const KeyRecord &key : keys)
            ids << key.Identifier;
        ids.sort();
        return ids;
    };
    EXPECT_EQ(identifiers(window.selectedKeys()), (QStringList{TestKeyId(1), TestKeyId(3)}));

    QVector<KeyRecord> removed;
    // The callback stands in for removal from the key list and returns the list left over, which
    // the window then shows as its only row.
    window.removeKeys = [&](const QVector<KeyRecord> &keys) {
        removed = keys;
        return TestKeyList({TestKey(2, "Bea", "1")});
    };
    window.cmdRemove->click();
    EXPECT_EQ(identifiers(removed), (QStringList{TestKeyId(1), TestKeyId(3)}));
    ASSERT_EQ(window.tblKeys->rowCount(), 1);
    EXPECT_EQ(window.tblKeys->item(0, 1)->text(), "Bea 1");

    // The queued answer is used by the export's save-file question.
    prompter.answerFile(dir.file("activity.csv"));
    window.cmdExport->click();
    EXPECT_TRUE(dir.read("activity.csv").contains(TestKeyId(2).toUtf8()));
}
