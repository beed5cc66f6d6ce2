#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal for tests of the serial port: the program opens the slave
// by its path, the test plays the device on the master side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }

    // Writes every byte to the master side.
    bool write(const QByteArray &bytes);
    // Reads from the master side until `count` bytes came or `timeoutMs` passed.
    QByteArray read(int count, int timeoutMs = 2000);
    // Hangs the line up, as a device that is unplugged.
    void closeMaster();

private:
    int master_ = -1;
    QString slavePath_;
};
