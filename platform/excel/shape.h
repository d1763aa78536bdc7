#pragma once
// Shapes on a worksheet: pictures (with their image bytes) and the simple
// drawn shapes (rectangles, ovals, lines, text boxes). Positions are in
// points from the sheet's top-left corner, as Shape.Left/Top/Width/Height;
// the anchoring cells follow from the sheet's row heights and column widths.
//
//   Shapes shapes = sheet->shapes();
//   Shape *pic = shapes.addPicture("/path/elev.png", 3, 20);   // its own size
//   pic->setWidth(260);                       // height follows (aspect ratio locked)
//   pic->fill().solid(); pic->fill().setForeSchemeColor(65);
//   pic->line().weight = 0.75;
//   for (int i = 1; i <= shapes.count(); ++i) shapes.item(i)->name();
//   pic->select(); pic->copy();               // sheet->paste() puts a copy at the selected cell
//   pic->deleteShape();
//
// Shapes are owned by their worksheet; the application's Selection holds a
// Shape * (as QObject *) while a shape is selected.
#include "platform/excel/range.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace fx::excel {

class Worksheet;

// MsoShapeType / MsoAutoShapeType values the engine knows.
enum MsoShapeType { msoAutoShape = 1, msoLine = 9, msoPicture = 13, msoTextBox = 17 };
enum MsoAutoShapeType { msoShapeRectangle = 1, msoShapeRoundedRectangle = 5, msoShapeOval = 9 };
enum MsoLineDashStyle { msoLineSolid = 1, msoLineSquareDot = 2, msoLineRoundDot = 3, msoLineDash = 4 };
enum MsoLineStyle { msoLineSingle = 1 };
constexpr int msoTrue = -1;
constexpr int msoFalse = 0;

// Largest picture file or image part the engine takes.
constexpr qint64 kMaxPictureBytes = 64ll * 1024 * 1024;

// Shape.Fill
struct ShapeFill {
    bool visible = true;
    unsigned foreRgb = 0xFFFFFF;            // 0xRRGGBB
    double transparency = 0;
    void solid() { visible = true; }
    // SchemeColor: 1..56 of the palette, 64 the automatic foreground (black), 65 background (white).
    void setForeSchemeColor(int index);
    // Visible as the object model takes it: an empty value or 0 is msoFalse.
    void setVisible(const QVariant &v) { visible = v.isValid() && v.toInt() != 0; }
};

// Shape.Line
struct ShapeLine {
    bool visible = true;
    double weight = 0.75;                   // points
    int dashStyle = msoLineSolid;
    int style = msoLineSingle;
    double transparency = 0;
    unsigned foreRgb = 0x000000;
    unsigned backRgb = 0xFFFFFF;
    void setForeSchemeColor(int index);
    void setVisible(const QVariant &v) { visible = v.isValid() && v.toInt() != 0; }
};

unsigned schemeColorRgb(int index);

class Shape : public QObject {
    Q_OBJECT
public:
    Shape(Worksheet *sheet, int type);

    Worksheet *worksheet() const { return m_sheet; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name);      // 1004 when another shape of the sheet has it
    int type() const { return m_type; }
    int autoShapeType() const { return m_autoShapeType; }
    void setAutoShapeType(int t) { m_autoShapeType = t; }
    int index() const;                      // 1-based in the sheet's Shapes

    double left() const { return m_left; }
    double top() const { return m_top; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    void setLeft(double v);
    void setTop(double v);
    // Width and Height keep the proportions while the aspect ratio is locked;
    // a picture's crops scale with it (they stay the same share of the picture).
    void setWidth(double v);
    void setHeight(double v);
    bool lockAspectRatio() const { return m_lockAspect; }
    void setLockAspectRatio(bool on) { m_lockAspect = on; }
    // PictureFormat.CropLeft / CropRight / CropTop / CropBottom, in points of
    // the picture at its shown size: the visible part narrows and the shape with it.
    double cropLeft() const { return m_crop[0]; }
    double cropTop() const { return m_crop[1]; }
    double cropRight() const { return m_crop[2]; }
    double cropBottom() const { return m_crop[3]; }
    void setCropLeft(double v) { crop(0, v); }
    void setCropTop(double v) { crop(1, v); }
    void setCropRight(double v) { crop(2, v); }
    void setCropBottom(double v) { crop(3, v); }
    // The crops as a file states them, the shape's size unchanged.
    void setCrops(double l, double t, double r, double b) { m_crop[0] = l; m_crop[1] = t; m_crop[2] = r; m_crop[3] = b; }

    ShapeFill &fill() { return m_fill; }
    ShapeLine &line() { return m_line; }
    const ShapeFill &fill() const { return m_fill; }
    const ShapeLine &line() const { return m_line; }
    // The text of a text box or drawn shape: the displayed text of the cell
    // it is linked to when it has a link, else its own.
    QString text() const;
    void setText(const QString &t) { m_text = t; }
    // The cell whose text the shape shows (a file's "textlink"): a reference
    // as a formula writes it without "=" ($B$2, 汇总!$A$1, or a defined
    // name of one cell); empty when the shape has its own text. A reference
    // without a sheet's name reads the shape's sheet. It follows the edits
    // that move cells as the workbook's other references do.
    QString textLink() const { return m_textLink; }
    void setTextLink(const QString &link) { m_textLink = link; }

    // Picture data: the image file's bytes and its extension ("png", "jpeg", "gif", "bmp", "emf", "wmf").
    const QByteArray &imageData() const { return m_image; }
    QString imageExtension() const { return m_imageExt; }
    void setImage(const QByteArray &bytes, const QString &extension);
    // The file a picture was made from (a DXF drawing, a picture file), kept
    // with the workbook so that the picture can be opened for editing again:
    // its bytes and the path it was read from. Empty for a pasted picture.
    const QByteArray &sourceData() const { return m_sourceData; }
    QString sourcePath() const { return m_sourcePath; }
    void setSource(const QByteArray &bytes, const QString &path);

    Range topLeftCell() const;
    Range bottomRightCell() const;

    void select(bool replace = true);
    void copy();                            // onto the application's clipboard
    void copyPicture() { copy(); }
    void deleteShape();                     // Shape.Delete
    // Writes the picture to a file (format from the file's extension; the bytes
    // as they are when it matches the picture's own). False when that fails.
    bool exportPicture(const QString &fileName) const;

    void attachTo(Worksheet *sheet);        // engine internal: the sheet that now owns it
    // A copy of this shape on another sheet (not yet in its collection).
    Shape *cloneTo(Worksheet *sheet) const;

private:
    friend class Shapes;
    void crop(int side, double v);
    void scaleWidth(double v);
    void scaleHeight(double v);
    Worksheet *m_sheet;
    int m_id = 0;
    int m_type;
    int m_autoShapeType = msoShapeRectangle;
    QString m_name;
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    double m_crop[4] = {0, 0, 0, 0};
    bool m_lockAspect = false;
    ShapeFill m_fill;
    ShapeLine m_line;
    QString m_text;
    QString m_textLink;
    QByteArray m_image;
    QString m_imageExt;
    QByteArray m_sourceData;
    QString m_sourcePath;
};

// Worksheet.Shapes (all shapes) or Worksheet.Pictures (pictures only): a view of the sheet's list.
class Shapes {
public:
    Shapes(Worksheet *sheet, bool picturesOnly = false) : m_sheet(sheet), m_picturesOnly(picturesOnly) {}
    int count() const;
    Shape *item(int index) const;           // 1-based; 9 when out of range
    Shape *item(const QString &name) const; // 9 when none has the name
    // Shapes.AddPicture: width/height < 0 take the image's own size (pixels at 96 dpi).
    // 1004 when the file cannot be read or is no picture.
    Shape *addPicture(const QString &fileName, double left, double top, double width = -1, double height = -1);
    Shape *addPicture(const QByteArray &bytes, const QString &extension, double left, double top, double width = -1, double height = -1);
    Shape *addShape(int autoShapeType, double left, double top, double width, double height);
    Shape *addLine(double beginX, double beginY, double endX, double endY);
    Shape *addTextbox(double left, double top, double width, double height);
    // Pictures.Insert: a picture at the active cell of the sheet, selected.
    Shape *insert(const QString &fileName);
private:
    QList<Shape *> list() const;
    Shape *place(int type, int autoShapeType, double left, double top, double width, double height);
    Worksheet *m_sheet;
    bool m_picturesOnly;
};

// The cell that holds the point (x, y) of the sheet (points), and that cell's top-left corner.
Range cellAtPoint(Worksheet *s, double x, double y, double *cellLeft = nullptr, double *cellTop = nullptr);

// The picture format of image bytes ("png", "jpeg", "gif", "bmp", "emf", "wmf"), empty when unknown.
QString pictureFormatOf(const QByteArray &bytes);

} // namespace fx::excel
