/*
 * Checks that ButtonMarginStyle leaves every visible push button of frmDatabazaZamkov at least two
 * 'M' widths wider than its caption. The test installs the style and writes one lock file into a
 * temporary database. For each of two font scales it then sets the application font, builds and
 * shows a new window, and measures its buttons. The previous style and font are put back at the
 * end, so later tests in the same process start from the defaults.
 */
#include "app/gui_button_margins.h"
#include "core/app_context.h"
#include "database/frmDatabazaZamkov.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>

// Every button of the window shows its caption with room on both sides, at
// the default font and at one and a half times its size.
TEST(ButtonMargins, EveryCaptionHasRoomOnBothSides)
{
    // The old style is kept by name so it can be restored at the end; QApplication takes ownership
    // of the style passed to setStyle.
    const QString previousStyle = QApplication::style()->name();
    QApplication::setStyle(new ButtonMarginStyle);
    const QFont defaultFont = QApplication::font();
    TempDir tmp;
    ScriptedPrompter prompter;
    AppContext ctx;
    ctx.DatabaseDir = tmp.file("DBZamkov");
    ctx.prompter = &prompter;
    // One lock file in a subfolder gives the window an entry to list. It has zero keys.
    tmp.write("DBZamkov/Demo/Demo House 12.ZM", "[Inicializacia]\r\nPopis=Demo House 12\r\nPocetKlucov=0\r\n");
    for (double scale : {1.0, 1.5}) {
        QFont font = defaultFont;
        font.setPointSizeF(defaultFont.pointSizeF() * scale);
        QApplication::setFont(font);
        // A new window is built for each scale so that its widgets start from the font just set,
        // not from the one before.
        frmDatabazaZamkov window(ctx);
        window.NazovSuboruZamkov = ctx.DatabaseDir + "/Demo/Demo House 12.ZM";
        window.show();
        // Showing the window and running pending events lets the layout settle, so the button
        // widths are final before they are measured.
        QApplication::processEvents();
        const auto buttons = window.findChildren<QPushButton *>();
        ASSERT_FALSE(buttons.isEmpty());
        for (QPushButton *button : buttons) {
            // Hidden buttons are skipped because they take no part in the layout, so their widths
            // mean nothing.
            if (!button->isVisible())
                continue;
            const QFontMetrics metrics = button->fontMetrics();
            // For example, a 100-pixel button with a 70-pixel caption has 30 pixels of room; with
            // an 'M' 10 pixels wide it needs at least 20, so it passes.
            const int room = button->width() - metrics.horizontalAdvance(button->text());
            EXPECT_GE(room, 2 * metrics.horizontalAdvance(QLatin1Char('M')))
                << button->text().toStdString() << " at " << scale;
        }
    }
    QApplication::setFont(defaultFont);
    QApplication::setStyle(previousStyle);
}
