#pragma once

// What a test may change for the whole process and must put back before the
// next test runs: the locale of dates, Qt's default locale, the file size
// limit, the handling of SIGXFSZ, the umask, the working folder and the
// environment. Every test program watches it: a test that leaves any of it
// changed fails, and the next test starts from what was there before.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/types.h>

struct ProcessState {
    QLocale dateLocale;
    QLocale defaultLocale;
    rlimit fileSize{};
    void (*xfszHandler)(int) = nullptr;
    mode_t umask = 0;
    QString workingFolder;
    QStringList environment; // "NAME=value", sorted

    static ProcessState now();
};

// One line per setting that differs, naming it and both values.
QStringList Differences(const ProcessState &before, const ProcessState &after);

// Puts every setting back as it was in state.
void Restore(const ProcessState &state);

class ProcessStateWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override;
    void OnTestEnd(const ::testing::TestInfo &) override;

private:
    ProcessState before_;
};
