#pragma once

#include <QIcon>

class QPainter;

// The program's icon: a padlock with a touch key, drawn at start-up.
QIcon AppIcon();

// Draws the icon on a 64 x 64 canvas; the installed icon files (SVG and PNG)
// are made from this same drawing.
void DrawAppIcon(QPainter &painter);
