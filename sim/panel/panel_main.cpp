// zor-sim-panel: starts zor-sim (found beside this program) with the options
// after "--", prints its "PORT <device>" line, and shows the panel that acts
// as the hardware. Closing the panel ends the simulator.
//   zor-sim-panel [--language en|sk] -- [zor-sim options]

#include "gui_sim_panel.h"
#include "simulator_process.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    // Taken before QApplication, which would consume options it knows itself
    // (--name, --display) from what belongs to the simulator.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QApplication app(argc, argv);
    QStringList simulatorArgs;
    if (const qsizetype dashes = args.indexOf(QStringLiteral("--")); dashes >= 0) {
        simulatorArgs = args.mid(dashes + 1);
        args = args.mid(0, dashes);
    }
    const qsizetype languageAt = args.indexOf(QStringLiteral("--language"));
    const QString language = languageAt >= 0 ? args.value(languageAt + 1) : QStringLiteral("en");
    const std::span<const TextEntry> table = language == QLatin1String("sk") ? SlovakTextTable() : EnglishTextTable();
    const auto texts = [table](int number) { return LookUpText(table, number); };

    SimulatorProcess simulator;
    SimPanel panel(simulator, texts);
    QObject::connect(&simulator, &SimulatorProcess::portReady, &panel, [&panel](const QString &device) {
        std::printf("PORT %s\n", qPrintable(device));
        std::fflush(stdout);
        // The program is started on this port now and opens its window over
        // this one: the panel comes to the front again once the program's
        // window is there (a slow start gets the second try).
        for (const int ms : {2500, 8000})
            QTimer::singleShot(ms, &panel, [&panel] {
                panel.raise();
                panel.activateWindow();
            });
    });
    QObject::connect(&simulator, &SimulatorProcess::finished, &app, &QApplication::quit);

    QString why;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zor-sim"));
    if (!simulator.start(program, simulatorArgs, &why)) {
        QMessageBox::critical(nullptr, texts(4780), texts(4792) + u'\n' + why);
        return 1;
    }
    // Against the right edge of the screen: on a wide screen the program's
    // window, centred, leaves the panel in view beside it.
    panel.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        panel.move(free.right() - panel.frameGeometry().width() + 1, free.top());
    }
    panel.show();
    return app.exec();
}
