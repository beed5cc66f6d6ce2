/*
 * Tests the Warnings class, which keeps a list of warned key identifiers in a binary alarm file
 * and their count in an INI settings file, together with the editing functions that question the
 * operator. Each test gets a fresh temporary folder, a Warnings bound to its ModulZOR.INI and
 * alarm, and a ScriptedPrompter. Answers are queued on the prompter before an editing call, and
 * the recorded prompts are then checked against the program's numbered texts. Many tests end by
 * comparing with reloaded(), proving that what is in memory also reached the files.
 */
#include "core/sound.h"
#include "keys/key_test_ids.h"
#include "storage/date_formats.h"
#include "storage/key_identifier.h"
#include "storage/profile_file.h"
#include "support/locale_guard.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"
#include "warnings/alarm_file.h"
#include "warnings/warning_list.h"
#include "warnings/warnings_editing.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Members initialise in declaration order: warnings takes settings and alarm, which take paths
// from dir, so warnings must stay declared after all three or it would be built with empty paths.
struct WarningsFixture : ::testing::Test {
    // US English fixes how dates are written into texts, e.g. "3/14/2026 10:00:05 AM" in the dated
    // note offered by AddWarning.
    const LocaleGuard locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    TempDir dir;
    ScriptedPrompter prompter;
    QString settings = dir.file("ModulZOR.INI");
    QString alarm = dir.file("alarm");
    Warnings warnings{settings, alarm, &prompter};
    // A fixed moment, so the dated note and any last-seen time set from it are the same on every
    // run.
    const QDateTime now{QDate(2026, 3, 14), QTime(10, 0, 5)};

    // Filled once for the whole suite before any test, since identifiers are checked by their CRC
    // when added.
    static void SetUpTestSuite() { FillCrc8Table(); }

    // Both the count (PocetAlarmov) and the sound (ZvukovaSignalizacia) live in section
    // Inicializacia.
    void setting(const QString &key, const QString &value) { IniWrite("Inicializacia", key, value, settings); }
    QString setting(const QString &key) const { return IniRead("Inicializacia", key, settings); }
    QByteArray fixture() const
    {
        // A reference alarm file with three warnings, the second with a Windows-1250 note.
        QFile f(QStringLiteral(ZOR_TEST_DATA "/alarm"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // What a fresh start would load from the files now.
    WarningList reloaded()
    {
        // A second instance on the same paths sees only what was written to disk, not the list
        // held by warnings.
        Warnings again(settings, alarm, &prompter);
        again.LoadWarnings();
        return again.list;
    }
};

} // namespace

TEST_F(WarningsFixture, LoadsTheSoundAndTheListNamedByTheCount)
{
    dir.write("alarm", fixture());
    dir.write("siren.wav", "RIFF");
    setting("PocetAlarmov", "3");
    setting("ZvukovaSignalizacia", dir.file("siren.wav"));
    EXPECT_TRUE(warnings.LoadWarnings());
    EXPECT_EQ(warnings.list.size(), 3);
    EXPECT_EQ(warnings.WarningSound, dir.file("siren.wav"));
    EXPECT_EQ(warnings.alarmSoundFile(), dir.file("siren.wav"));
    // A count that matches the file loads without any prompt.
    EXPECT_TRUE(prompter.prompts.empty());
    // A clean load leaves no copy set aside and creates no other file.
    EXPECT_EQ(dir.tree(), (QStringList{"/ModulZOR.INI", "/alarm", "/siren.wav"}));
}

TEST_F(WarningsFixture, NoFileAndNoCountLoadNothingSilently)
{
    // Each time a stale record is added first, so the check shows LoadWarnings replaces the list
    // rather than appending to it.
    for (const char *count : {"", "0", "three"}) {
        setting("PocetAlarmov", count);
        warnings.list.append(WarningRecord{});
        EXPECT_TRUE(warnings.LoadWarnings()) << count;
        EXPECT_TRUE(warnings.list.isEmpty()) << count;
    }
    // An empty file with no count, or a count of 0, is no disagreement either.
    dir.write("alarm", QByteArray());
    for (const char *count : {"", "0"}) {
        setting("PocetAlarmov", count);
        EXPECT_TRUE(warnings.LoadWarnings()) << count;
        EXPECT_TRUE(warnings.list.isEmpty()) << count;
    }
    EXPECT_TRUE(prompter.prompts.empty());
    // With no sound set, the program's own default sound is used.
    EXPECT_EQ(warnings.alarmSoundFile(), QString::fromLatin1(kDefaultAlarmSound));
}

// What a crash or another program may leave: the file and the count
// disagreeing either way, an odd byte, a bad date, a cut warning, a file that
// is no warnings file. Every warning that can be read is loaded, the operator
// is told, a file that was not read whole is kept aside, and the files agree
// again at once.
TEST_F(WarningsFixture, EveryWarningTheFileHoldsSurvivesACrashOrDamage)
{
    const QByteArray good = fixture();
    WarningList three;
    {
        // No prompter: with file and count agreeing this load is clean and gives the reference
        // list of three.
        Warnings reader(settings, alarm, nullptr);
        dir.write("alarm", good);
        setting("PocetAlarmov", "3");
        ASSERT_TRUE(reader.LoadWarnings());
        three = reader.list;
    }
    // The fixture's second warning has a note with Windows-1250 letters; its
    // first byte after the length is replaced by one the code page lacks.
    QByteArray oddNote = good;
    const qsizetype note = oddNote.indexOf(QByteArray::fromRawData("\x8a", 1));
    ASSERT_GT(note, 0);
    oddNote[note] = char(0x98);
    QByteArray badDate = good;
    // A NaN stored as the raw 8 bytes of a double matches no moment; the loader reads it as never
    // seen (0), as withoutDate shows.
    const double never = std::nan("");
    std::memcpy(badDate.data() + 23, &never, 8); // the first warning's last-seen time
    // The damaged field alone is lost; the other warnings and fields load as in the reference
    // list.
    WarningList withoutNote = three;
    withoutNote[1].Note.clear();
    WarningList withoutDate = three;
    withoutDate[0].LastSeen = 0;
    struct Case {
        const char *what;
        QByteArray file; // empty: no file
        const char *count;
        WarningList loaded;
        // Whether an alarm.damaged-* copy of the file is expected beside it.
        bool keptAside;
    };
    // The file, not the count, decides what loads: counts 2, 4 and none still give all three, and
    // a file cut three bytes short loses only its last warning.
    const Case cases[] = {
        {"new file, old count (one added)", good, "2", three, false},
        {"new file, old count (one deleted)", good, "4", three, false},
        {"first warning written, no count yet", good, "", three, false},
        {"odd byte in a note", oddNote, "3", withoutNote, true},
        {"last-seen time that is no date", badDate, "3", withoutDate, true},
        {"cut in the last warning", good.left(good.size() - 3), "3", three.mid(0, 2), true},
        {"not a warnings file", "no warnings here", "3", {}, true},
        {"file gone, count left", QByteArray(), "3", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own subfolder, named after its description, so a copy set aside can
        // only belong to that case.
        const QString base = dir.path() + "/" + c.what;
        ASSERT_TRUE(QDir().mkpath(base));
        const QString caseSettings = base + "/ModulZOR.INI";
        const QString caseAlarm = base + "/alarm";
        IniWrite("Inicializacia", "PocetAlarmov", c.count, caseSettings);
        // An empty file field means no alarm file is written at all.
        if (!c.file.isEmpty())
            dir.write(QString(c.what) + "/alarm", c.file);
        // Cleared so each case's single expected prompt is counted alone; the reload at the end
        // shares this prompter.
        prompter.prompts.clear();

        Warnings loading(caseSettings, caseAlarm, &prompter);
        // False even where everything was recovered, because file and count disagreed or something
        // was unreadable.
        EXPECT_FALSE(loading.LoadWarnings());
        EXPECT_EQ(loading.list, c.loaded);
        ASSERT_EQ(prompter.prompts.size(), 1u);
        EXPECT_TRUE(prompter.prompts[0].text.startsWith(LoadText(3500)));

        // The copy set aside must hold the damaged bytes unchanged, and the prompt must name where
        // it is.
        const QStringList aside = QDir(base).entryList({"alarm.damaged-*"}, QDir::Files);
        if (c.keptAside) {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(loading.damagedFileAside(), base + "/" + aside[0]);
            EXPECT_EQ(dir.read(QString(c.what) + "/" + aside[0]), c.file);
            EXPECT_TRUE(prompter.prompts[0].text.contains(loading.damagedFileAside()));
        } else {
            EXPECT_TRUE(aside.isEmpty());
        }
        // File and count agree again: the next start is silent and loses nothing.
        Warnings again(caseSettings, caseAlarm, &prompter);
        // The first load rewrote the file or the count, so this start finds them agreeing and adds
        // no prompt.
        EXPECT_TRUE(again.LoadWarnings());
        EXPECT_EQ(again.list, c.loaded);
        EXPECT_EQ(prompter.prompts.size(), 1u);
    }
}

TEST_F(WarningsFixture, SaveReplacesTheFileWholeAndWritesTheCount)
{
    // The old file is longer than one warning, so a file only overwritten in place would keep
    // trailing bytes; equality with encode proves it is replaced whole.
    dir.write("alarm", fixture()); // longer than what is saved now
    warnings.add("0100000000000082", "short");
    // The fraction .25 of a day count is 6:00, which must survive saving and reloading exactly.
    warnings.list[0].LastSeen = 46095.25;
    ASSERT_TRUE(warnings.SaveWarnings());
    EXPECT_EQ(dir.read("alarm"), AlarmFile::encode(warnings.list));
    EXPECT_EQ(setting("PocetAlarmov"), "1");
    EXPECT_EQ(reloaded(), warnings.list);
}

// A failed save keeps the list and the count that goes with the old file, and
// says so once.
TEST_F(WarningsFixture, FailedSaveKeepsTheListAndTheCountAndIsReportedOnce)
{
    // Nothing can be saved where a folder stands in the file's place.
    const QString blocked = dir.file("blocked");
    // A folder at the alarm path makes writing the file fail.
    ASSERT_TRUE(QDir().mkdir(blocked));
    setting("PocetAlarmov", "3");
    Warnings stuck(settings, blocked, &prompter);
    stuck.add(TestKeyId(1), "one");
    EXPECT_FALSE(stuck.SaveWarnings());
    // A second failure adds no prompt: a failure is reported once until a save succeeds.
    EXPECT_FALSE(stuck.SaveWarnings());
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].icon, Prompter::Icon::Critical);
    EXPECT_TRUE(prompter.prompts[0].text.startsWith(LoadText(3780) + " \"" + blocked + "\""));
    EXPECT_TRUE(prompter.prompts[0].text.endsWith(LoadText(3781)));
    // The count is left as it was because the file it describes was not replaced.
    EXPECT_EQ(setting("PocetAlarmov"), "3");
    EXPECT_EQ(stuck.list.size(), 1);

    // Once saving works again, a later failure is reported again.
    ASSERT_TRUE(QDir().rmdir(blocked));
    // Success writes the new count and clears the reported state.
    EXPECT_TRUE(stuck.SaveWarnings());
    EXPECT_EQ(setting("PocetAlarmov"), "1");
    // The save just made left a file at that path; it is moved away and the folder put back so the
    // next save fails again.
    ASSERT_TRUE(QDir().rename(blocked, dir.file("moved")));
    ASSERT_TRUE(QDir().mkdir(blocked));
    EXPECT_FALSE(stuck.SaveWarnings());
    // Reported anew because a success came between the two failures.
    EXPECT_EQ(prompter.prompts.size(), 2u);
}

// A sound chosen on Windows or one that is gone falls back to the program's own.
TEST_F(WarningsFixture, SoundFieldIsWrittenAtOnceAndAnAlarmIsAlwaysHeard)
{
    dir.write("siren.wav", "RIFF");
    // The choice is written to the INI at once, not on the next save.
    warnings.setWarningSound(dir.file("siren.wav"));
    EXPECT_EQ(setting("ZvukovaSignalizacia"), dir.file("siren.wav"));
    EXPECT_EQ(warnings.alarmSoundFile(), dir.file("siren.wav"));
    // A blank name, a Windows path, a missing file and a folder are all unusable as a sound.
    for (const QString &lost :
         {QStringLiteral("  "), QStringLiteral("C:\\WINDOWS\\Media\\ringin.wav"), dir.file("gone.wav"), dir.path()}) {
        warnings.setWarningSound(lost);
        // Stored trimmed even when unusable; only alarmSoundFile falls back.
        EXPECT_EQ(setting("ZvukovaSignalizacia"), lost.trimmed());
        EXPECT_EQ(warnings.alarmSoundFile(), QString::fromLatin1(kDefaultAlarmSound)) << qPrintable(lost);
    }
}

// Touching a warned key changes its last-seen time in memory; closing the
// program saves it, and only then.
TEST_F(WarningsFixture, LastSeenTimesAreSavedWhenChanged)
{
    warnings.add(TestKeyId(1), "one");
    ASSERT_TRUE(warnings.SaveWarnings());
    // Files are swapped behind the program's back to detect any write.
    dir.write("alarm", "replaced behind our back");
    // With nothing changed, saveIfChanged succeeds without writing.
    EXPECT_TRUE(warnings.saveIfChanged());
    EXPECT_EQ(dir.read("alarm"), "replaced behind our back");
    // A changed last-seen time is what makes the next saveIfChanged write.
    warnings.list[0].LastSeen = DateTimeToDayCount(now);
    EXPECT_TRUE(warnings.saveIfChanged());
    EXPECT_EQ(reloaded(), warnings.list);
}

TEST_F(WarningsFixture, AddAsksUntilTheIdentifierIsValidAndNewThenForTheNote)
{
    const QString existing = TestKeyId(7);
    warnings.add(existing, "Kováč");
    const QString typed = TestKeyId(42).toLower();
    QString badCrc = typed;
    // Flipping the fourth character between '0' and '1' keeps the text hexadecimal but breaks the
    // CRC.
    badCrc[3] = badCrc[3] == '0' ? '1' : '0';

    // Answers are taken in order: each rejected identifier is followed by an Ok for its error
    // message.
    prompter.answerInput(" " + badCrc + " "); // trimmed, then the CRC fails
    prompter.answer(Prompter::Answer::Ok);
    prompter.answerInput(existing.toLower()); // already warned
    prompter.answer(Prompter::Answer::Ok);
    prompter.answerInput(typed); // lower case is fine
    prompter.answerInput("  kept as typed  ");
    // The accepted identifier comes back and is stored upper-case.
    EXPECT_EQ(AddWarning(warnings, prompter, now), typed.toUpper());

    ASSERT_EQ(prompter.prompts.size(), 6u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(3206));
    EXPECT_EQ(prompter.prompts[1].text, LoadText(3525));
    // The duplicate message names the existing identifier upper-case and shows its note in
    // brackets on a new line.
    EXPECT_EQ(prompter.prompts[3].text,
              LoadText(3207) + " \"" + existing + "\".\r\n(" + QString::fromUtf8("Kováč") + ")");
    EXPECT_EQ(prompter.prompts[5].text, LoadText(3209) + " \"" + typed.toUpper() + "\"");

    ASSERT_EQ(warnings.list.size(), 2);
    EXPECT_EQ(warnings.list[1].Identifier, typed.toUpper());
    // Unlike the identifier, the note is kept untrimmed.
    EXPECT_EQ(warnings.list[1].Note, "  kept as typed  ");
    EXPECT_EQ(warnings.list[1].LastSeen, 0.0);
    EXPECT_FALSE(warnings.list[1].Active);
    // find matches regardless of case.
    EXPECT_EQ(warnings.find(typed), 1);
    EXPECT_EQ(reloaded(), warnings.list);
}

TEST_F(WarningsFixture, AddOffersThePreviousAnswerAndTheDatedNote)
{
    // Too short an identifier gets message 3521, and the next question offers this answer again.
    prompter.answerInput("0123");
    prompter.answer(Prompter::Answer::Ok);
    prompter.answerInput(TestKeyId(3));
    prompter.answerInputCancel(); // cancelling the note still adds the warning
    EXPECT_EQ(AddWarning(warnings, prompter, now), TestKeyId(3));
    ASSERT_EQ(prompter.prompts.size(), 4u);
    EXPECT_EQ(prompter.prompts[0].defaultText, "");
    EXPECT_EQ(prompter.prompts[1].text, LoadText(3521));
    EXPECT_EQ(prompter.prompts[2].defaultText, "0123");
    // The offered note is text 3208 followed by now in the locale's format.
    EXPECT_EQ(prompter.prompts[3].defaultText, LoadText(3208) + " 3/14/2026 10:00:05 AM");
    ASSERT_EQ(warnings.list.size(), 1);
    EXPECT_EQ(warnings.list[0].Note, "");

    // An empty answer adds nothing.
    prompter.answerInput("   ");
    EXPECT_EQ(AddWarning(warnings, prompter, now), "");
    EXPECT_EQ(warnings.list.size(), 1);
}

TEST_F(WarningsFixture, AddOffersTheOrderOfAnEngravedNumber)
{
    // Read off the key's case: check byte first, family code last, in groups.
    const QString id = TestKeyId(0x5A17);
    QStringList groups;
    // Taking pairs from position 14 down to 0 reverses the byte order: "0100000000000082" becomes
    // "82-00-00-00-00-00-00-01".
    for (int i = 14; i >= 0; i -= 2)
        groups << id.mid(i, 2);
    const QString engraved = groups.join('-');

    prompter.answerInput(engraved);
    // The program recognises the reversed order and asks (text 3820) whether the key meant is id;
    // No asks for the identifier again, offering the engraved text.
    prompter.answer(Prompter::Answer::No); // not that one: asked again
    prompter.answerInput(engraved.toLower());
    // The lower-case form is recognised as well, and Yes accepts it.
    prompter.answer(Prompter::Answer::Yes);
    prompter.answerInput("Engraved");
    EXPECT_EQ(AddWarning(warnings, prompter, now), id);
    ASSERT_EQ(prompter.prompts.size(), 5u);
    EXPECT_EQ(prompter.prompts[1].text, LoadText(3820).arg(id));
    EXPECT_EQ(prompter.prompts[2].defaultText, engraved);
    EXPECT_EQ(prompter.prompts[3].text, LoadText(3820).arg(id));
    ASSERT_EQ(warnings.list.size(), 1);
    EXPECT_EQ(warnings.list[0].Identifier, id);
}

TEST_F(WarningsFixture, DeleteRemovesEverySelectedWarningWithoutAsking)
{
    for (int i = 1; i <= 4; ++i)
        warnings.add(TestKeyId(i), "note " + QString::number(i));
    // Selections are passed as the displayed list lines.
    const QStringList lines = warnings.listLines();
    // A line in lower case still matches, and deletion asks nothing.
    EXPECT_TRUE(DeleteWarnings(warnings, prompter, {lines[1], lines[3].toLower()}));
    EXPECT_TRUE(prompter.prompts.empty());
    ASSERT_EQ(warnings.list.size(), 2);
    EXPECT_EQ(warnings.list[0].Identifier, TestKeyId(1));
    EXPECT_EQ(warnings.list[1].Identifier, TestKeyId(3));
    EXPECT_EQ(reloaded(), warnings.list);

    // An empty selection gets message 3210 and returns false.
    EXPECT_FALSE(DeleteWarnings(warnings, prompter, {}));
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(3210));
}

TEST_F(WarningsFixture, ChangeNoteNeedsExactlyOneLineAndANonEmptyAnswer)
{
    warnings.add(TestKeyId(1), "old");
    warnings.add(TestKeyId(2), "other");
    const QStringList lines = warnings.listLines();

    // Two lines or none selected get message 3210 and no question.
    EXPECT_EQ(ChangeWarningNote(warnings, prompter, lines), "");
    EXPECT_EQ(ChangeWarningNote(warnings, prompter, {}), "");
    prompter.answerInput("   ");
    // A blank answer leaves the note as it was.
    EXPECT_EQ(ChangeWarningNote(warnings, prompter, {lines[0]}), "");
    EXPECT_EQ(warnings.list[0].Note, "old");
    prompter.answerInput("  new note ");
    // The returned list line is the identifier, a space and the note trimmed, unlike a note given
    // in AddWarning.
    EXPECT_EQ(ChangeWarningNote(warnings, prompter, {lines[0]}), TestKeyId(1) + " new note");

    ASSERT_EQ(prompter.prompts.size(), 4u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(3210));
    EXPECT_EQ(prompter.prompts[1].text, LoadText(3210));
    EXPECT_EQ(prompter.prompts[2].text, LoadText(3212) + " \"" + TestKeyId(1) + "\"");
    EXPECT_EQ(prompter.prompts[2].defaultText, "old");
    EXPECT_EQ(warnings.list[0].Note, "new note");
    EXPECT_EQ(reloaded(), warnings.list);
}

TEST_F(WarningsFixture, NoteComposedFromTheKeysOwnerData)
{
    struct Case {
        KeyRecord key;
        const char *note;
    };
    // The name, then each non-empty middle field after a space, then a space and the last field
    // always: "Novak","2","","12","" gives "Novak 2 12 " and all empty fields give " ".
    const Case cases[] = {
        {TestKey(1, "Novak", "2", "", "12", ""), "Novak 2 12 "},
        {TestKey(2, "Novak", "", "", "", ""), "Novak "},
        {TestKey(3, "Horváth", "1", "3", "7", "spare key"), "Horváth 1 3 7 spare key"},
        {TestKey(4, "", "", "", "", ""), " "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComposeWarningNote(c.key), QString::fromUtf8(c.note)) << c.note;
}

TEST_F(WarningsFixture, SetWarningOnSelectedKeysSkipsKeysThatHaveOne)
{
    // Keys are addressed from index 1 here.
    KeyList keys = TestKeyList({TestKey(1, "Novak", "2", "", "12"), TestKey(2, "Kováč"), TestKey(3, "Mráz", "5")});
    // A lower-case identifier still becomes an upper-case warning identifier.
    keys[3].Identifier = keys[3].Identifier.toLower();
    warnings.add(TestKeyId(2), "set by hand");

    // Nothing selected; then "No" and "Cancel" change nothing.
    EXPECT_EQ(SetWarningsForKeys(warnings, prompter, keys, {}), 0);
    prompter.answer(Prompter::Answer::No);
    EXPECT_EQ(SetWarningsForKeys(warnings, prompter, keys, {KeyLine(keys[1])}), 0);
    prompter.answer(Prompter::Answer::Cancel);
    EXPECT_EQ(SetWarningsForKeys(warnings, prompter, keys, {KeyLine(keys[1])}), 0);
    EXPECT_EQ(warnings.list.size(), 1);
    // Refusing the confirmation writes nothing, so the alarm file is never created.
    EXPECT_FALSE(QFile::exists(alarm));

    prompter.answer(Prompter::Answer::Yes);
    // Key 2 is already warned and skipped, so two of three selected keys are added.
    EXPECT_EQ(SetWarningsForKeys(warnings, prompter, keys, {KeyLine(keys[1]), KeyLine(keys[2]), KeyLine(keys[3])}), 2);
    ASSERT_EQ(prompter.prompts.size(), 4u);
    EXPECT_EQ(prompter.prompts[0].text, LoadText(1171));
    EXPECT_EQ(prompter.prompts[3].text, LoadText(1172));
    // The confirmation (text 1172) offers Yes, No and Cancel.
    EXPECT_EQ(prompter.prompts[3].buttons, Prompter::Buttons::YesNoCancel);
    ASSERT_EQ(warnings.list.size(), 3);
    // The existing warning keeps its hand-set note instead of a composed one.
    EXPECT_EQ(warnings.list[0].Note, "set by hand");
    EXPECT_EQ(warnings.list[1].Identifier, TestKeyId(1));
    EXPECT_EQ(warnings.list[1].Note, "Novak 2 12 ");
    EXPECT_EQ(warnings.list[2].Identifier, TestKeyId(3));
    EXPECT_EQ(reloaded(), warnings.list);
}
