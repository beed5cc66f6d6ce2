#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class SimulatorProcess;

// The demo's hardware in a window: buttons for what a hand does at the lock,
// the programmer and the adapter, a line for any simulator command, and what
// the simulator answers.
class SimPanel : public QWidget {
    Q_OBJECT
public:
    using Texts = std::function<QString(int number)>;
    SimPanel(SimulatorProcess &simulator, Texts texts, QWidget *parent = nullptr);

    QSpinBox *keyNumber;
    QLineEdit *command;
    QPlainTextEdit *log;

private:
    SimulatorProcess &simulator_;
};
