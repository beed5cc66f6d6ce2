#pragma once

#include "core/sound.h"

#include <QString>
#include <QStringList>

// Records what the program played, so a test can see whether an alarm sounds,
// loops and is stopped.
class RecordingSound : public Sound {
public:
    void play(const QString &waveFile, bool loop) override
    {
        played << waveFile;
        playing = waveFile;
        looping = loop;
    }
    void stop() override
    {
        ++stops;
        playing.clear();
        looping = false;
    }
    void bell() override { ++bells; }

    QStringList played; // every file started, in order
    QString playing;    // what sounds now (a file played once counts until the next stop)
    bool looping = false;
    int stops = 0;
    int bells = 0;
};
