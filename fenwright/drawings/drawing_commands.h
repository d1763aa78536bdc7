#pragma once
// The elevation drawing of a cutting-list page: InsertDrawing (Indwg) puts a
// picture into the page that holds the active cell, sized to 220 points high,
// cropped 96 points on the left and on the right, 3 points in from the sheet's
// left edge and 3 points below the top of the page's second row, with a white
// fill and an outline. The picture is what the user copied to the clipboard in
// any program; when the clipboard holds none, a picture file or a DXF drawing
// is offered (the DXF drawn by our own code). A file inserted so is kept with
// the workbook as the picture's source.
//
// EditDrawingObject (xldEdit) opens the source of the page's drawing with the
// drawing program of the shell's setting (DXF) or the desktop's program for
// its type, and refreshes the picture from the file whenever it is saved.
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>

namespace fx::dxf {
struct Drawing;
}
namespace fx::excel {
class Shape;
}

namespace fenwright {

struct LaterCommands;

void InsertDrawing(const QVariant &app);
void EditDrawingObject(const QVariant &app);

void installDrawingCommands(LaterCommands &commands);

namespace drawings {

// Crop on each side after sizing and the height the picture is sized to, in points.
inline constexpr double kCropSide = 96;
inline constexpr double kDrawingHeight = 220;

// The most line a page's picture of a drawing may hold, in pixels as drawn
// (about forty times the picture's area: a drawing with more is a black patch).
inline constexpr double kMaxDrawnPixels = 50e6;

// A DXF drawing as a picture for a page: black on white, the drawing centred
// with a small margin, and a white band on the left and on the right that the
// insertion's crops take off again, so that the whole drawing stays in view.
// Throws fx::VbError 1004 for a drawing with nothing to show or more line
// than kMaxDrawnPixels (name: the file's name in the message). progress: as
// fx::dxf::RenderStyle's.
QImage renderForPage(const fx::dxf::Drawing &drawing, const QString &name = QString(),
                     const std::function<void(double)> &progress = {});

// The picture (PNG bytes) of a source file: a DXF drawing rendered, a picture
// file as it is. Throws fx::VbError 1004 with a message for the user when the
// file cannot be read or is neither; what progress throws passes through.
QByteArray pictureOfSource(const QByteArray &bytes, const QString &fileName, QString *extension,
                           const std::function<void(double)> &progress = {});

// The file the drawing of shape is edited in: its source path when that file
// still holds the kept source, else a copy of the kept source in the working
// folder (created). Empty when the shape has no source.
QString editableFile(const fx::excel::Shape &shape, const QString &workFolder);

// Takes the file's new content into the shape: picture and kept source, the
// shape keeping its place and height. False when the file cannot be read.
bool refreshFromFile(fx::excel::Shape &shape, const QString &path);

// Files being edited and watched (for tests).
int watchedFiles();
void stopWatching();

} // namespace drawings

} // namespace fenwright
