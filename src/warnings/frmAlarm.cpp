#include "warnings/frmAlarm.h"

#include "core/sound.h"
#include "texts/load_text.h"
#include "warnings/gui_warning_table.h"
#include "warnings/warning_list.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

frmAlarm::frmAlarm(Warnings &warnings, Sound &sound, QWidget *parent,
                   std::function<QString(const QString &identifier)> holderOf)
    : QDialog(parent), warnings_(warnings), sound_(sound), holderOf_(std::move(holderOf))
{
    setObjectName(QStringLiteral("frmAlarm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // No close box: only Confirm ends the alarm. Stays above every other window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Modul ZOR") + LoadText(1000));
    setAutoFillBackground(true);
    QPalette red = palette();
    red.setColor(QPalette::Window, QColor(0xFF, 0, 0));
    setPalette(red);

    lstAlarmy = new WarningTable(WarningColumn::LastSeen, Qt::AscendingOrder, this);
    lstAlarmy->setObjectName(QStringLiteral("lstAlarmy"));
    lstAlarmy->setMinimumSize(720, 220);

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), LoadText(102), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    OKButton->setIconSize(QSize(24, 24));
    OKButton->setMinimumHeight(40);
    connect(OKButton, &QPushButton::clicked, this, &frmAlarm::confirm);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lstAlarmy, 1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Aktualizuj();
    OKButton->setFocus();
    // The alarm sounds from the moment the window exists; the main window
    // shows it within half a second.
    sound_.play(warnings_.alarmSoundFile(), true);
}

frmAlarm::~frmAlarm()
{
    if (!soundStopped_)
        sound_.stop();
}

void frmAlarm::Aktualizuj()
{
    WarningList active;
    for (const WarningRecord &w : warnings_.list)
        if (w.Active)
            active.append(w);
    const QStringList selected = lstAlarmy->selectedIdentifiers();
    lstAlarmy->setRows(WarningRows(active, holderOf_));
    lstAlarmy->selectIdentifiers(selected);
}

void frmAlarm::confirm()
{
    warnings_.confirmAlarms();
    if (confirmed)
        confirmed();
    confirming_ = true;
    close();
}

void frmAlarm::reject()
{
    // Esc does not dismiss an alarm that nobody has confirmed.
}

void frmAlarm::closeEvent(QCloseEvent *event)
{
    // Closing through the window frame would silence an alarm nobody saw.
    if (!confirming_) {
        event->ignore();
        return;
    }
    sound_.stop();
    soundStopped_ = true;
    // Not QDialog's handler: it would reject(), which an alarm ignores.
    event->accept();
}
