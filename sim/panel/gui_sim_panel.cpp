/*
 * Builds the panel's widgets and wires them to a SimulatorProcess. Each button, the key touch and
 * the command line turn into one text command passed to send(). Every line the simulator prints,
 * including the echoed command, is appended to the log. All wording comes from the texts callback
 * by number. The widgets keyNumber, command and log stay reachable through the public pointers
 * after construction.
 */
#include "gui_sim_panel.h"

#include "simulator_process.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

SimPanel::SimPanel(SimulatorProcess &simulator, Texts texts, QWidget *parent) : QWidget(parent), simulator_(simulator)
{
    setObjectName(QStringLiteral("SimPanel"));
    setWindowTitle(texts(4780));

    auto *intro = new QLabel(texts(4781), this);
    intro->setWordWrap(true);

    // Each button says what the hand does; the simulator command it sends
    // shows in the log below.
    auto button = [&](QWidget *parent, int text, const QString &commandLine) {
        auto *b = new QPushButton(texts(text), parent);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, commandLine] { simulator_.send(commandLine); });
        return b;
    };

    auto *lock = new QGroupBox(texts(4793), this);
    keyNumber = new QSpinBox(lock);
    // The spin box value becomes the key number of the touch command, e.g. 3 sends "touch #3".
    keyNumber->setRange(1, 511);
    auto *touch = new QPushButton(texts(4783), lock);
    touch->setAutoDefault(false);
    // The command is built on each click, so it uses the spin box's value at that moment.
    connect(touch, &QPushButton::clicked, this,
            [this] { simulator_.send(QStringLiteral("touch #") + QString::number(keyNumber->value())); });
    auto *lockLayout = new QGridLayout(lock);
    lockLayout->addWidget(new QLabel(texts(4782), lock), 0, 0);
    lockLayout->addWidget(keyNumber, 0, 1);
    lockLayout->addWidget(touch, 0, 2);

    auto *medium = new QGroupBox(texts(4794), this);
    auto *mediumLayout = new QHBoxLayout(medium);
    mediumLayout->addWidget(button(medium, 4786, QStringLiteral("medium apply")));
    mediumLayout->addWidget(button(medium, 4787, QStringLiteral("medium carry")));
    mediumLayout->addWidget(button(medium, 4788, QStringLiteral("medium remove")));

    auto *line = new QGroupBox(texts(4795), this);
    auto *lineLayout = new QGridLayout(line);
    lineLayout->addWidget(button(line, 4784, QStringLiteral("line lock")), 0, 0);
    lineLayout->addWidget(button(line, 4785, QStringLiteral("line programmer")), 0, 1);
    lineLayout->addWidget(button(line, 4789, QStringLiteral("port hangup")), 1, 0);
    lineLayout->addWidget(button(line, 4790, QStringLiteral("port back")), 1, 1);

    command = new QLineEdit(this);
    command->setObjectName(QStringLiteral("command"));
    // send() trims the text and drops an empty line itself, so the field is cleared in either
    // case.
    connect(command, &QLineEdit::returnPressed, this, [this] {
        simulator_.send(command->text());
        command->clear();
    });
    log = new QPlainTextEdit(this);
    log->setReadOnly(true);
    log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    log->setMinimumSize(480, 160);
    // The cursor moves to the end first, so the output never lands inside a selection in the log.
    // The scroll bar is then set to its maximum to keep the newest line in view.
    connect(&simulator_, &SimulatorProcess::output, this, [this](const QString &text) {
        log->moveCursor(QTextCursor::End);
        log->insertPlainText(text);
        log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(lock);
    layout->addWidget(medium);
    layout->addWidget(line);
    layout->addWidget(new QLabel(texts(4791), this));
    layout->addWidget(command);
    // A stretch of 1 gives the log all the extra height when the window grows.
    layout->addWidget(log, 1);
}
