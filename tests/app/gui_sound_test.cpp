#include "app/gui_prompter.h"
#include "app/gui_sound.h"
#include "support/recording_sound.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The shipped sounds are real wave files built into the program.
TEST(Sound, ShippedSoundsArePcmWaveFiles)
{
    for (const char *name : {kDefaultAlarmSound, kBellSound}) {
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray head = f.read(44);
        ASSERT_EQ(head.size(), 44) << name;
        EXPECT_EQ(head.left(4), "RIFF") << name;
        EXPECT_EQ(head.mid(8, 8), "WAVEfmt ") << name;
        EXPECT_EQ(head.at(20), 1) << name; // PCM
        EXPECT_GT(f.size(), 1000) << name;
    }
}

namespace {

// A file that says it is a wave file and is not one.
QString BrokenWave(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("broken.wav");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("RIFF\xff\xff\xff\x7fWAVEnot a sound at all") < 0)
        return {};
    return path;
}

} // namespace

// Whatever the machine offers (here: no audio device at all), playing,
// looping and stopping a missing, a broken and a good file returns at once
// and leaves the player usable.
TEST(Sound, MissingBrokenAndShippedFilesNeverFailOrBlock)
{
    QTemporaryDir dir;
    const QString broken = BrokenWave(dir);
    ASSERT_FALSE(broken.isEmpty());

    const QUrl builtIn(QStringLiteral("qrc:/sounds/alarm.wav"));
    MultimediaSound sound;
    const struct {
        QString file;
        QUrl plays; // what the alarm player holds right after play()
    } cases[] = {
        {dir.filePath("missing.wav"), builtIn},
        {broken, QUrl::fromLocalFile(broken)},
        {QString::fromLatin1(kDefaultAlarmSound), builtIn},
        {QString(), builtIn}, // nothing to play: the player is only stopped
        {QStringLiteral("C:\\WINDOWS\\Media\\ding.wav"), builtIn},
    };
    for (const auto &c : cases) {
        const QString &file = c.file;
        sound.play(file, true);
        EXPECT_EQ(sound.alarmSource(), c.plays) << qPrintable(file);
        QTest::qWait(20);
        sound.play(file, false);
        sound.bell();
        sound.bell();
        QTest::qWait(20);
        sound.stop();
    }
    sound.stop();
}

// A sound chosen on Windows, one that is gone and one that does not play all
// give way to the program's own alarm; a stopped alarm stays stopped.
TEST(Sound, AnAlarmThatCannotPlayFallsBackToTheBuiltInOne)
{
    QTemporaryDir dir;
    const QString broken = BrokenWave(dir);
    ASSERT_FALSE(broken.isEmpty());
    const QUrl builtIn(QStringLiteral("qrc:/sounds/alarm.wav"));

    MultimediaSound sound;
    for (const QString &file : {QStringLiteral("C:\\WINDOWS\\Media\\ringin.wav"), dir.filePath("gone.wav")}) {
        sound.play(file, true);
        EXPECT_EQ(sound.alarmSource(), builtIn) << qPrintable(file);
        sound.stop();
    }
    sound.play(broken, true);
    EXPECT_EQ(sound.alarmSource(), QUrl::fromLocalFile(broken));
    QElapsedTimer waited;
    waited.start();
    while (sound.alarmSource() != builtIn && waited.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_EQ(sound.alarmSource(), builtIn);
    sound.stop();
}

TEST(Sound, PrompterBellRingsThroughTheSoundPlayer)
{
    RecordingSound recorder;
    GuiPrompter prompter;
    prompter.setSound(&recorder);
    prompter.beep();
    prompter.beep();
    EXPECT_EQ(recorder.bells, 2);
    EXPECT_TRUE(recorder.played.isEmpty());
}
