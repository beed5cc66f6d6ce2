// zor-sim: a lock control unit and a transfer-medium programmer on a
// pseudo-terminal. The first line of standard output is "PORT <device>"; after
// that, commands are read from standard input (see "help").

#include "sim/command_shell.h"
#include "sim/pty_server.h"
#include "sim/sim_line.h"
#include "sim/sim_state.h"
#include "sim/sim_util.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Set by the signal handler and polled by the main loop; only a volatile sig_atomic_t may be
// written there.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int)
{
    stopRequested = 1;
}

void print(const QString &text)
{
    // The flush makes the "PORT" line and each answer reach a reading script at once, even through
    // a pipe.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zor-sim");

    QCommandLineParser parser;
    // The help output lists the same commands the shell accepts.
    parser.setApplicationDescription(
        "Simulated lock control unit and transfer-medium programmer on a pseudo-terminal.\n"
        "Prints \"PORT <device>\" first, then reads commands from standard input.\n\n"
        "Commands:\n" +
        sim::CommandShell::helpText());
    parser.addHelpOption();
    const QCommandLineOption demo(
        "demo", "Start with the demo lock \"Demo House 12\", its keys and a register of the last days.");
    const QCommandLineOption name("name", "Name the lock unit <text> (the demo lock of another language).", "text");
    const QCommandLineOption state("state", "Start with the state saved in <file>.", "file");
    const QCommandLineOption unpaced("unpaced", "Send replies at once instead of at 9600 bit/s.");
    const QCommandLineOption noInput("no-input", "Do not read commands; serve until interrupted.");
    const QCommandLineOption link("link",
                                  "Publish the device also as <path>, a symbolic link kept pointing at it, so that a "
                                  "restarted simulator (or one whose port came back) is found under the same name.",
                                  "path");
    parser.addOptions({demo, name, state, unpaced, noInput, link});
    parser.process(app);

    sim::SimLine line;
    line.setPaced(true);
    if (parser.isSet(demo))
        sim::setUpDemo(line);
    // The name is applied after the demo, so it replaces the demo lock's name; a state file loaded
    // next is applied on top of both.
    if (parser.isSet(name))
        line.lock().setName(sim::toCodePage(parser.value(name)));
    if (parser.isSet(state)) {
        QFile file(parser.value(state));
        QString why;
        // Either a failed open or loadState's message leaves text in why; success clears it. A bad
        // state file exits with 2, port errors with 1.
        if (!file.open(QIODevice::ReadOnly)) {
            why = file.errorString();
        } else if (sim::loadState(line, file.readAll(), &why)) {
            why.clear();
        }
        if (!why.isEmpty()) {
            std::fprintf(stderr, "zor-sim: %s: %s\n", qPrintable(file.fileName()), qPrintable(why));
            return 2;
        }
    }
    if (parser.isSet(unpaced))
        line.setPaced(false);

    sim::PtyServer server(line);
    QString error;
    if (!server.open(&error)) {
        std::fprintf(stderr, "zor-sim: %s\n", qPrintable(error));
        return 1;
    }
    const QString linkPath = parser.value(link);
    if (!linkPath.isEmpty() && !server.setLinkPath(linkPath, &error)) {
        std::fprintf(stderr, "zor-sim: %s\n", qPrintable(error));
        return 1;
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // With SIGPIPE ignored, a write to a closed reader returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // This line is printed only once the device and any link exist, so a script that waits for it
    // can connect at once.
    print("PORT " + server.devicePath() + "\n");

    sim::CommandShell shell(line);
    shell.setPortSwitch(&server);
    if (!parser.isSet(noInput)) {
        // Each chunk of standard input goes to the shell. The callback returns false once "quit"
        // has been given.
        server.watchInput(STDIN_FILENO, [&](const QByteArray &text) {
            print(shell.execute(QString::fromLocal8Bit(text)));
            return !shell.quitRequested();
        });
    }
    // The loop ends on SIGINT or SIGTERM, or when step returns false.
    while (!stopRequested && server.step(1000)) {
    }
    return 0;
}
