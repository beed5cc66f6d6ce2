#include "support/process_state.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs headless and has an application object, so that
// widgets, timers and socket notifiers work as in the program. A test that
// leaves process-wide settings changed fails (see process_state.h).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateWatch);
    return RUN_ALL_TESTS();
}
