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
    QObject::connect(&simulator, &SimulatorProcess::portReady, [](const QString &device) {
        std::printf("PORT %s\n", qPrintable(device));
        std::fflush(stdout);
    });
    QObject::connect(&simulator, &SimulatorProcess::finished, &app, &QApplication::quit);

    QString why;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zor-sim"));
    if (!simulator.start(program, simulatorArgs, &why)) {
        QMessageBox::critical(nullptr, texts(4780), texts(4792) + u'\n' + why);
        return 1;
    }
    panel.show();
    return app.exec();
}
