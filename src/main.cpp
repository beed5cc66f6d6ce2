#include "app/gui_startup.h"

#include <QApplication>
#include <csignal>

int main(int argc, char **argv)
{
    // A write past the file size limit must fail like a full disk, with the
    // message and the old file kept, not end the program in the middle.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    return RunProgram(app);
}
