#pragma once

#include "register/printout.h"

#include <QFont>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

// Shows the standard print dialog with a preview (print to PDF included); returns false when
// the user cancels or printing fails. Nothing is printed on cancel. A printout
// of more pages than kLargestPreview gets the print dialog without a preview
// (a preview holds every page in memory).
inline constexpr int kLargestPreview = 200;
bool PrintWithDialog(QWidget *parent, const PrintoutLines &printout, const QString &documentName);

// Renders straight to a PDF file, for tests and for trying things: returns false on failure.
bool PrintToPdf(const PrintoutLines &printout, const QString &pdfPath);

// The font of every printout: a fixed-pitch face with the widths of the
// printer font the printouts were laid out for (Liberation Mono when installed,
// else DejaVu Sans Mono, else whatever the system offers as monospace).
QFont PrintoutFont(double pointSize, bool bold);

// How many pages the printout takes on the printer.
int CountPrintoutPages(QPrinter &printer, const PrintoutLines &printout);

// Puts the printout on an open painter of the printer, page after page; a
// page ends before a line that no longer fits, never inside one. Pages outside
// the printer's page ranges are laid out but not drawn. The printout is read
// twice, once to count the pages and once to draw them, a line at a time.
// Returns false when the printer refuses a new page.
bool RenderPrintout(QPainter &painter, QPrinter &printer, const PrintoutLines &printout);
