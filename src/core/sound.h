#pragma once

#include <QString>

// The sounds the program ships with (Qt resource paths), so that a fresh
// install alarms audibly before anyone has chosen a sound file.
inline constexpr const char *kDefaultAlarmSound = ":/sounds/alarm.wav";
inline constexpr const char *kBellSound = ":/sounds/bell.wav";

// Plays wave files without ever making the caller wait. The program plays
// through the sound system; tests record what was played. A file that is
// missing or cannot be played, or a machine without an audio device, gives
// silence: nothing here reports an error or blocks.
class Sound {
public:
    virtual ~Sound() = default;
    // Starts a wave file (a path, or one of the resource paths above), once or
    // over and over until stop(). It replaces whatever this player was playing.
    virtual void play(const QString &waveFile, bool loop) = 0;
    virtual void stop() = 0;
    // The short bell of the transfer dialogs. It never interrupts an alarm, and
    // a bell asked for while the previous one still sounds is not restarted, so
    // a waiting loop that rings on every pass gives a steady ding, not a buzz.
    virtual void bell() = 0;
};

// For a program run without sound, and for tests that do not listen.
class Silence final : public Sound {
public:
    void play(const QString &, bool) override {}
    void stop() override {}
    void bell() override {}
};
