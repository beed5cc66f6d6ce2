/*
 * Tests touch handling without any window. HandleTouch takes an identifier and a time, looks the
 * key up in the KeyList and in Warnings, adds a WatchedEvent to the EventList and updates
 * LastTouch so that a repeat can be ignored. TouchFixture keeps all of that state between calls,
 * so a test that needs a fresh start resets last and events itself. The later tests cover the
 * alarm lines built from active warnings and the fixed length of the event list.
 */
#include "keys/key_test_ids.h"
#include "storage/date_formats.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"
#include "warnings/alarm_file.h"
#include "warnings/event_watch.h"
#include "warnings/warning_list.h"

#include <gtest/gtest.h>

namespace {

struct TouchFixture : ::testing::Test {
    TempDir dir;
    // The warnings use files in a temporary folder and have no prompter.
    Warnings warnings{dir.file("ModulZOR.INI"), dir.file("alarm"), nullptr};
    // Key 1 has "2" as its second field, which shows in its event text. Key 3 fills a later field,
    // which does not show.
    KeyList keys = TestKeyList({TestKey(1, "Novak", "2"), TestKey(2, "Kováč"), TestKey(3, "Mráz", "", "4")});
    LastTouch last;
    // A new list of five starts as five empty lines, and the counts of empty texts below rely on
    // that.
    EventList events{5};
    QDateTime t0{QDate(2026, 3, 14), QTime(7, 5, 9)};

    TouchOutcome touch(const QString &id, qint64 atMs)
    {
        // atMs is an offset from t0 and may be negative, to stand for a clock set back.
        return HandleTouch(id, t0.addMSecs(atMs), keys, &warnings, last, events);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const WatchedEvent &e : events.entries())
            out << e.Text;
        return out;
    }
};

} // namespace

// A key held on the probe reports itself over and over; only a touch 3
// seconds after the last one taken counts again.
TEST_F(TouchFixture, RepeatOfTheSameKeyWithinThreeSecondsIsIgnored)
{
    struct Case {
        const char *what;
        QString first, second;
        qint64 apartMs;
        bool secondTaken;
    };
    // The three-second window counts in both directions: a touch 2 s earlier is still a repeat and
    // one 4 s earlier counts again. Letter case does not make a different key, and a different key
    // is not held back.
    const Case cases[] = {
        {"same key 2 s apart", TestKeyId(1), TestKeyId(1), 2000, false},
        {"same key 2.999 s apart", TestKeyId(1), TestKeyId(1), 2999, false},
        {"same key 3 s apart", TestKeyId(1), TestKeyId(1), 3000, true},
        {"same key 4 s apart", TestKeyId(1), TestKeyId(1), 4000, true},
        {"same key in another letter case", TestKeyId(1), TestKeyId(1).toLower(), 500, false},
        {"two keys within a second", TestKeyId(1), TestKeyId(2), 300, true},
        {"clock set back 2 s", TestKeyId(1), TestKeyId(1), -2000, false},
        {"clock set back 4 s", TestKeyId(1), TestKeyId(1), -4000, true},
    };
    for (const Case &c : cases) {
        // Each case starts with no last touch and an empty list of five.
        last = {};
        events = EventList(5);
        EXPECT_TRUE(touch(c.first, 0).accepted) << c.what;
        EXPECT_EQ(touch(c.second, c.apartMs).accepted, c.secondTaken) << c.what;
        // Each taken touch fills one line, so the empty lines left are five minus the touches
        // taken.
        EXPECT_EQ(texts().count(QString()), c.secondTaken ? 3 : 4) << c.what;
    }
    // An ignored repeat does not move the window on: touches every 2 s give
    // an event every 4 s.
    last = {};
    // At 0, 2, …, 12 s, a touch is taken only once 3 s have passed since the last one taken: 0, 4,
    // 8 and 12 are taken and 2, 6 and 10 are not.
    int taken = 0;
    for (int s = 0; s <= 12; s += 2)
        taken += touch(TestKeyId(1), s * 1000).accepted;
    EXPECT_EQ(taken, 4);
}

TEST_F(TouchFixture, EventTextAndColourTellHolderUnknownAndWarnedKeys)
{
    // An unknown key's event shows the identifier as it was touched, here in lower case.
    const QString stranger = TestKeyId(99).toLower();
    // Key 2 is on the lock and warned. Key 98 is warned but not on the lock, so it reads as
    // unknown yet is drawn in red.
    warnings.add(TestKeyId(2), "watch");
    warnings.add(TestKeyId(98), "lost key");
    struct Case {
        QString id;
        QString text;
        quint32 colour;
        int warning;
    };
    // warning is the index of the matching warning in warnings.list, or -1 when there is none.
    const Case cases[] = {
        {TestKeyId(1), "Novak 2", EventColour::Black, -1},
        {TestKeyId(3).toLower(), QString::fromUtf8("Mráz"), EventColour::Black, -1},
        {stranger, LoadText(1150) + " \"" + stranger + "\"", EventColour::Magenta, -1},
        {TestKeyId(2), QString::fromUtf8("Kováč"), EventColour::Red, 0},
        {TestKeyId(98), LoadText(1150) + " \"" + TestKeyId(98) + "\"", EventColour::Red, 1},
    };
    qint64 at = 0;
    for (const Case &c : cases) {
        // Steps of 5 s keep each touch outside the 3 s window.
        at += 5000;
        const TouchOutcome o = touch(c.id, at);
        EXPECT_EQ(o.warning, c.warning) << c.text.toStdString();
        const WatchedEvent &e = events.entries().last();
        EXPECT_EQ(e.Text, c.text);
        EXPECT_EQ(e.Colour, c.colour) << c.text.toStdString();
        EXPECT_EQ(e.Time, t0.addMSecs(at));
    }
    // The fifth touch is 25 s after 07:05:09.
    EXPECT_EQ(EventTimeText(events.entries().last().Time), "07:05:34");
    // Warned keys are active and were seen at their touch.
    EXPECT_TRUE(warnings.list[0].Active);
    EXPECT_TRUE(warnings.list[1].Active);
    EXPECT_EQ(DayCountToDateTime(warnings.list[1].LastSeen), t0.addSecs(25));
}

TEST_F(TouchFixture, ConfirmingClearsEveryActiveWarningAndALaterTouchShowsOnlyItsOwn)
{
    // Fixes the locale so formatGeneral gives the same text in the expected lines.
    const LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int i = 1; i <= 3; ++i)
        warnings.add(TestKeyId(i), "w" + QString::number(i));
    for (int i = 1; i <= 3; ++i)
        touch(TestKeyId(i), i * 1000);
    EXPECT_EQ(warnings.activeAlarmLines().size(), 3);
    // Confirming ends all three alarms. A later touch of key 2 brings back only its own line:
    // date, identifier, note.
    warnings.confirmAlarms();
    EXPECT_TRUE(warnings.activeAlarmLines().isEmpty());
    touch(TestKeyId(2), 10000);
    EXPECT_EQ(warnings.activeAlarmLines(),
              QStringList{DateFormats::formatGeneral(t0.addSecs(10)) + ' ' + TestKeyId(2) + " w2"});

    // The holder on the current lock stands beside the identifier, once.
    const QString date = DateFormats::formatGeneral(t0.addSecs(10)) + ' ' + TestKeyId(2) + ' ';
    // An empty holder adds nothing, and a holder equal to the note is not repeated. Any other
    // holder goes in brackets before the note.
    const struct {
        QString holder;
        QString line;
    } cases[] = {{"", date + "w2"},
                 {QString::fromUtf8("Šťastná Žofia"), date + QString::fromUtf8("(Šťastná Žofia) w2")},
                 {"w2", date + "w2"}};
    for (const auto &c : cases)
        EXPECT_EQ(warnings.activeAlarmLines([&](const QString &id) { return id == TestKeyId(2) ? c.holder : "x"; }),
                  QStringList{c.line});

    // The lines come in the order the keys were seen, not as text (where
    // "10.3." comes before "9.3.").
    warnings.confirmAlarms();
    DateFormats::setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // Day offsets from 14 March: 26 days is 9 April and 27 days is 10 April.
    const qint64 day = 24LL * 3600 * 1000;
    touch(TestKeyId(1), 26 * day); // 9.4.2026
    touch(TestKeyId(3), 27 * day); // 10.4.2026
    const QStringList lines = warnings.activeAlarmLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(TestKeyId(1)));
    EXPECT_TRUE(lines[1].contains(TestKeyId(3)));
}

// The list holds a fixed number of lines with the newest at the bottom. Each AddEvent beyond that
// drops the top line.
TEST_F(TouchFixture, ListKeepsTheNewestLinesAndPushesTheOldestOutAtTheTop)
{
    for (int i = 1; i <= 5; ++i)
        events.AddEvent("e" + QString::number(i), t0, 0);
    EXPECT_EQ(texts(), (QStringList{"e1", "e2", "e3", "e4", "e5"}));
    events.AddEvent("e6", t0, 0); // the m + 1-th
    EXPECT_EQ(texts(), (QStringList{"e2", "e3", "e4", "e5", "e6"}));

    // A smaller picture keeps the newest; a larger one adds empty lines on top.
    events.resize(3);
    EXPECT_EQ(texts(), (QStringList{"e4", "e5", "e6"}));
    events.resize(4);
    EXPECT_EQ(texts(), (QStringList{"", "e4", "e5", "e6"}));
    // A size of zero still keeps the newest line.
    events.resize(0);
    EXPECT_EQ(texts(), QStringList{"e6"});

    // Lines of 17 pixels: 22 fit in 380 (22 × 17 = 374), and a height under one line still gives
    // one.
    EXPECT_EQ(EventLinesFitting(380, 17), 22);
    EXPECT_EQ(EventLinesFitting(10, 17), 1);
}
