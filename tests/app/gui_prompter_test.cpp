#include "app/gui_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// A message opened while no window is active (a print dialog has just closed)
// goes above the window the user was working in, not behind it above the
// main window.
TEST(Prompter, MessageOpensAboveTheWindowTheUserWorksIn)
{
    QWidget main;
    main.show();
    GuiPrompter prompter;
    prompter.setFallbackParent(&main);
    QApplication::setActiveWindow(&main);

    QWidget viewer; // a full-screen register window, a report window
    viewer.show();
    QApplication::setActiveWindow(&viewer);

    struct Case {
        const char *what;
        bool printDialogFirst;
        bool nothingActive;
    } cases[] = {{"viewer active", false, false},
                 {"after a print dialog, nothing active yet", true, true},
                 {"nothing active", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setActiveWindow(&viewer);
        if (c.printDialogFirst) {
            QDialog print(&viewer);
            print.show();
            QApplication::setActiveWindow(&print);
            print.hide();
        }
        if (c.nothingActive)
            QApplication::setActiveWindow(nullptr);

        QWidget *parentSeen = nullptr;
        bool activeSeen = false;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            parentSeen = box->parentWidget();
            activeSeen = QTest::qWaitForWindowActive(box, 1000) && QApplication::activeWindow() == box;
            if (auto *message = qobject_cast<QMessageBox *>(box))
                message->button(QMessageBox::Ok)->click();
        });
        prompter.message("Sent to the printer", Prompter::Buttons::Ok, Prompter::Icon::None, Prompter::Answer::Ok);
        EXPECT_EQ(parentSeen, &viewer);
        EXPECT_TRUE(activeSeen);
    }
}
