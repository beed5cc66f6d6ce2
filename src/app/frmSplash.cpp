/*
 * Builds the start-up splash window: a frameless, always-on-top box whose bordered frame holds the
 * icon, the product name, the version and text-table labels in a grid, sized to its contents and
 * centred on the primary screen. The window deletes itself when closed, and a key press or a mouse
 * press on the frame closes it, so the code that shows it keeps it in a QPointer and checks it
 * before each use.
 */
#include "app/frmSplash.h"

#include "app/gui_app_icon.h"
#include "app/startup.h"
#include "texts/load_text.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmSplash");
    // close() frees the widget, which sets any QPointer to it to null; the key and mouse handlers
    // below rely on this to end the splash.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Frame1 = new QFrame(this);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setLineWidth(2);
    Frame1->setStyleSheet("#Frame1 { background: white; border: 2px solid #8a1c1f; }");
    outer->addWidget(Frame1);

    // Each label is parented to Frame1, so the frame's grid lays it out and the labels are deleted
    // together with the frame.
    auto make = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, Frame1);
        l->setObjectName(name);
        return l;
    };
    imgLogo = make("imgLogo", QString());
    imgLogo->setPixmap(AppIcon().pixmap(96, 96));
    lblProductName = make("lblProductName", ApplicationTitle());
    QFont big = lblProductName->font();
    big.setPointSize(26);
    big.setBold(true);
    lblProductName->setFont(big);
    lblProductName->setStyleSheet("color: #8a1c1f;");
    lblCompanyProduct = make("lblCompanyProduct", LoadText(3701));
    lblVersion = make("lblVersion", LoadText(3700) + ' ' + VersionText());
    lblWarning = make("lblWarning", LoadText(3702));
    lblLicenseTo = make("lblLicenseTo", QString());
    Label1 = make("Label1", LoadText(3703));
    Label4 = make("Label4", LoadText(3704));

    auto *grid = new QGridLayout(Frame1);
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setHorizontalSpacing(20);
    // The logo spans rows 0 to 2 of column 0, beside the company, name and version lines. Rows 4
    // to 6 span both columns.
    grid->addWidget(imgLogo, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblCompanyProduct, 0, 1);
    grid->addWidget(lblProductName, 1, 1);
    grid->addWidget(lblVersion, 2, 1);
    grid->addWidget(lblLicenseTo, 3, 1);
    grid->addWidget(lblWarning, 4, 0, 1, 2);
    grid->addWidget(Label1, 5, 0, 1, 2);
    grid->addWidget(Label4, 6, 0, 1, 2);
    // Keeps at least 36 pixels for the warning row whatever its text.
    grid->setRowMinimumHeight(4, 36);

    // The filter catches presses that reach the frame, including those on the parts of the frame
    // that lie between the labels.
    Frame1->installEventFilter(this);
    // Fixes the size at the layout's natural size, but at least 460 wide: a hint of 400 x 300
    // gives 460 x 300.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
    // Moves the window so its centre meets the screen's centre. With no primary screen, the window
    // keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    Q_UNUSED(event);
    close();
}

bool frmSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Frame1 && event->type() == QEvent::MouseButtonPress) {
        close();
        // Returning true consumes the press, so the frame does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
