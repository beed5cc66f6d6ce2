#pragma once

#include <QString>

class QLabel;
class QWidget;

// Puts a dialog in the middle of the screen that holds the anchor's window
// (the primary screen without one), frame included, and never beyond the
// screen's edges. Call it from the first showEvent; once the window manager has
// added the frame the dialog is centred again with it.
void CentreOnScreenOf(QWidget *dialog, const QWidget *anchor);

// Shows a user's text in a label as plain text on one line, cut with "..." to
// maxWidth pixels; the whole text is then in the tool tip.
void SetElidedPlainText(QLabel *label, const QString &text, int maxWidth);

// Text for a label or message that must wrap: runs longer than maxRun
// characters without a blank get invisible break opportunities, so a name of
// hundreds of characters wraps instead of widening or clipping the window.
QString WrapAnywhere(const QString &text, int maxRun = 40);
