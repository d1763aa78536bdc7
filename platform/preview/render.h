#pragma once
// Drawing the page model: on any QPainter (the preview window, a printer, a
// PDF file, an image), at a given number of device pixels per inch.
#include "platform/preview/page_model.h"

#include <QImage>
#include <QString>

class QPainter;
class QPrinter;

namespace fx::preview {

// Paints one page with its top left corner at the painter's origin. The page
// background is not painted.
void paintPage(QPainter &painter, const Page &page, double pixelsPerInch);

// The page as a white image at the given resolution.
QImage renderPage(const Page &page, double dotsPerInch);

// Prints every page on a printer that has been set up (printer chosen); the
// paper follows each page's paper-size code (9, or none, is A4; another code a
// Windows paper number), the layout drawn at true size from the top left corner.
bool printDocument(const Document &doc, QPrinter &printer);

// Writes every page into a PDF file on the pages' paper as printing does, with
// text that copies and searches as it reads; the file appears whole or not
// at all. On failure error holds the reason.
bool savePdf(const Document &doc, const QString &path, QString *error = nullptr);

} // namespace fx::preview
