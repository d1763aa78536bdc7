/*
 * Implements worksheet shapes and the Shapes collection view over a sheet's shape list.
 * Shapes::place and addPicture check position and size, create a Shape parented to the sheet and
 * register it with addShapeObject. The setters check lengths the same way and call touch so the
 * workbook hears of each edit. Pictures keep their encoded bytes, whose format pictureFormatOf
 * sniffs, and size themselves from the image at 96 dpi. The anchoring cells are worked out on
 * demand by cellAtPoint, which walks column widths and row heights, and a text link is parsed
 * again each time text() is read.
 */
#include "platform/excel/shape.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/application.h"
#include "platform/excel/formula.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include "common/gbk.h"
#include <algorithm>

namespace fx::excel {

// A shape's scheme colours: 0-7 are the eight basic colours and 8-63 the
// workbook palette shifted by seven (8 black, 9 white, 10 red, 13 yellow);
// 64 and 65 are the automatic foreground (black) and background (white).
unsigned schemeColorRgb(int index)
{
    if (index == 64)
        return 0x000000;
    if (index == 65)
        return 0xFFFFFF;
    // Example: index 3 reads palette entry 4 and index 10 reads entry 3, so the two ranges share
    // palette entries 1 to 8.
    if (index >= 0 && index <= 7)
        return paletteRgb(index + 1);
    if (index >= 8 && index <= 63)
        return paletteRgb(index - 7);
    // Any index outside 0..65 raises 1004 instead of being clamped.
    throw VbError(1004, QStringLiteral("无法设置 ColorFormat 类的 SchemeColor 属性"));
}

void ShapeFill::setForeSchemeColor(int index) { foreRgb = schemeColorRgb(index); }
void ShapeLine::setForeSchemeColor(int index) { foreRgb = schemeColorRgb(index); }

QString pictureFormatOf(const QByteArray &b)
{
    // Signatures are tried in this order against the leading bytes and the first match wins; an
    // empty result makes addPicture fall back to the caller's extension.
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (b.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpeg");
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (b.startsWith("BM"))
        return QStringLiteral("bmp");
    // EMF needs at least 44 bytes: its first four bytes must be 1, 0, 0, 0 and the signature must
    // sit at offset 40.
    if (b.size() >= 44 && quint8(b[0]) == 1 && b[1] == 0 && b[2] == 0 && b[3] == 0 && b.mid(40, 4) == " EMF")
        return QStringLiteral("emf");
    if (b.startsWith("\xd7\xcd\xc6\x9a") || b.startsWith(QByteArray("\x01\x00\x09\x00", 4)))
        return QStringLiteral("wmf");
    return QString();
}

Shape::Shape(Worksheet *sheet, int type) : QObject(sheet), m_sheet(sheet), m_type(type)
{
    // Pictures start with their aspect ratio locked, so setWidth and setHeight scale both sides,
    // and they have no fill or outline; a line only loses its fill.
    if (type == msoPicture) {
        m_lockAspect = true;
        m_fill.visible = false;
        m_line.visible = false;
    }
    if (type == msoLine)
        m_fill.visible = false;
}

void Shape::setName(const QString &name)
{
    // Names are compared case-insensitively with every other shape of the sheet. A shape taking
    // its own name again, an empty name and a detached shape are not checked.
    if (m_sheet && !name.isEmpty())
        for (Shape *o : m_sheet->shapeList())
            if (o != this && o->name().compare(name, Qt::CaseInsensitive) == 0)
                throw VbError(1004, QStringLiteral("不能重命名对象：名称“%1”已被使用。").arg(name));
    m_name = name;
}

void Shape::attachTo(Worksheet *sheet)
{
    // The QObject parent changes along with m_sheet, so the new sheet owns the shape's lifetime.
    m_sheet = sheet;
    setParent(sheet);
}

// Position in the sheet's list plus one; a detached shape reports 0.
int Shape::index() const { return m_sheet ? int(m_sheet->shapeList().indexOf(const_cast<Shape *>(this))) + 1 : 0; }

static void checkLength(double v, const char *what)
{
    // Rejects NaN, infinities and magnitudes above 169087.5 points. Negative values pass this
    // check, and the callers clamp them to 0.
    if (!std::isfinite(v) || std::abs(v) > 169087.5)
        throw VbError(1004, QStringLiteral("无法设置 Shape 类的 %1 属性").arg(QLatin1String(what)));
}

static void touch(Worksheet *s)
{
    // Every edit is reported to the workbook; a detached shape or a sheet without a workbook is
    // skipped without error.
    if (s && s->workbook())
        s->workbook()->touch();
}

// Values are checked first and then clamped at 0, so -5 is stored as 0 and raises no error.
void Shape::setLeft(double v) { checkLength(v, "Left"); m_left = std::max(0.0, v); touch(m_sheet); }
void Shape::setTop(double v) { checkLength(v, "Top"); m_top = std::max(0.0, v); touch(m_sheet); }

// A picture's crops are the share of the picture it leaves out: they grow and
// shrink with the shape, so a picture made smaller shows what it showed.
void Shape::scaleWidth(double v)
{
    if (m_width > 0) {
        // Example: a width of 200 with a left crop of 20, scaled to 100, leaves a left crop of 10.
        // A zero width leaves the crops as they are and avoids dividing by zero.
        m_crop[0] *= v / m_width;
        m_crop[2] *= v / m_width;
    }
    m_width = v;
}

void Shape::scaleHeight(double v)
{
    if (m_height > 0) {
        m_crop[1] *= v / m_height;
        m_crop[3] *= v / m_height;
    }
    m_height = v;
}

void Shape::setWidth(double v)
{
    checkLength(v, "Width");
    v = std::max(0.0, v);
    // The height is scaled first because scaleWidth overwrites m_width, which the ratio needs.
    // Example: a locked 200x100 shape given setWidth(100) becomes 100x50.
    if (m_lockAspect && m_width > 0)
        scaleHeight(m_height * v / m_width);
    scaleWidth(v);
    touch(m_sheet);
}

void Shape::setHeight(double v)
{
    checkLength(v, "Height");
    v = std::max(0.0, v);
    // Same order as setWidth: the width is derived from the old height before scaleHeight changes
    // it.
    if (m_lockAspect && m_height > 0)
        scaleWidth(m_width * v / m_height);
    scaleHeight(v);
    touch(m_sheet);
}

void Shape::crop(int side, double v)
{
    // Only pictures can be cropped; other shapes raise 1004 before anything changes.
    if (m_type != msoPicture)
        throw VbError(1004, QStringLiteral("只有图片可以裁剪"));
    checkLength(v, "Crop");
    // Example: on a picture 200 points wide, a left crop raised from 0 to 30 makes it 170 wide and
    // moves its left edge 30 points right. A smaller crop gives a negative delta and widens it
    // again.
    double delta = v - m_crop[side];
    m_crop[side] = v;
    // The shape shows less of the picture and shrinks with it; a crop on the left or top moves its edge.
    if (side == 0 || side == 2) {
        m_width = std::max(0.0, m_width - delta);
        if (side == 0)
            m_left += delta;
    } else {
        m_height = std::max(0.0, m_height - delta);
        if (side == 1)
            m_top += delta;
    }
    touch(m_sheet);
}

void Shape::setImage(const QByteArray &bytes, const QString &extension)
{
    m_image = bytes;
    m_imageExt = extension;
    touch(m_sheet);
}

void Shape::setSource(const QByteArray &bytes, const QString &path)
{
    m_sourceData = bytes;
    m_sourcePath = path;
    touch(m_sheet);
}

Range cellAtPoint(Worksheet *s, double x, double y, double *cellLeft, double *cellTop)
{
    // Columns are walked from 1, adding widths until the next column would pass x; points beyond
    // the last column land on kMaxColumns. Example: with columns 48 points wide, x = 100 gives
    // column 3 with a cell left of 96.
    int col = 1;
    double left = 0;
    while (col < kMaxColumns) {
        double w = Range(s, Area{1, col, 1, col}).width();
        if (left + w > x)
            break;
        left += w;
        ++col;
    }
    int row = 1;
    double top = 0;
    while (row < kMaxRows) {
        // Hidden rows count as zero height, so the walk steps past them.
        double h = s->rowMap().count(row) && s->rowMap().at(row).hidden ? 0 : s->rowHeightAt(row);
        if (top + h > y)
            break;
        top += h;
        ++row;
    }
    if (cellLeft)
        *cellLeft = left;
    if (cellTop)
        *cellTop = top;
    return Range(s, Area{row, col, row, col});
}

namespace {

// A link's reference with its sheet's name written (a link without one reads `sheet`).
QString linkWithSheet(const QString &link, const Worksheet *sheet)
{
    // An empty link, or a call without a sheet, returns the link unchanged.
    if (link.isEmpty() || !sheet)
        return link;
    // The link is wrapped as a formula for the reference rewriter, and the added '=' is stripped
    // again. References that already name a sheet keep that name.
    return formula::rewriteReferences(QLatin1Char('=') + link, [&](formula::RefSpec &ref) {
               if (!ref.hasSheet) {
                   ref.hasSheet = true;
                   ref.sheet = sheet->name();
               }
               return true;
           }).mid(1);
}

} // namespace

QString Shape::text() const
{
    // With no link, or on a detached shape, the stored text is shown; a link that does not parse
    // also falls back to it.
    if (m_textLink.isEmpty() || !m_sheet)
        return m_text;
    // A link names one cell, directly or through a defined name; one that
    // lost its cell (#REF!) shows that.
    const auto expr = formula::parse(QLatin1Char('=') + m_textLink);
    if (!expr)
        return m_text;
    QList<formula::RefSpec> refs;
    // References are collected with the shape's sheet as context, so a defined name yields the
    // cells it refers to.
    formula::collectReferences(*expr, refs, 0, 0, m_sheet);
    // Any count other than exactly one shows the shape's own text, except a link with no
    // references that contains #REF!, which shows #REF!.
    if (refs.size() != 1) {
        if (refs.isEmpty() && m_textLink.contains(QLatin1String("#REF!")))
            return QStringLiteral("#REF!");
        return m_text;
    }
    const formula::RefSpec &ref = refs.front();
    // A reference that names a sheet looks it up in the workbook, and a sheet that no longer
    // exists shows #REF!. Without a workbook the shape's own sheet is used.
    Worksheet *on = ref.hasSheet && m_sheet->workbook() ? m_sheet->workbook()->findSheet(ref.sheet) : m_sheet;
    if (!on)
        return QStringLiteral("#REF!");
    // Whole rows or columns fall back to the shape's own text. For a range, only the displayed
    // text of its top-left cell is shown.
    if (ref.wholeColumns || ref.wholeRows)
        return m_text;
    return Range(on, Area{ref.r1, ref.c1, ref.r1, ref.c1}).text();
}

Range Shape::topLeftCell() const
{
    if (!m_sheet)
        throw VbError(424, QStringLiteral("要求对象"));
    return cellAtPoint(m_sheet, m_left, m_top);
}

Range Shape::bottomRightCell() const
{
    if (!m_sheet)
        throw VbError(424, QStringLiteral("要求对象"));
    // The far edges are pulled in by 0.01 points, so a shape ending exactly on a cell boundary
    // reports the cell it covers and not the next one. A zero-size shape reports its top-left
    // cell.
    return cellAtPoint(m_sheet, m_left + std::max(0.0, m_width - 0.01), m_top + std::max(0.0, m_height - 0.01));
}

void Shape::select(bool)
{
    if (!m_sheet)
        throw VbError(424, QStringLiteral("要求对象"));
    // Selecting requires the shape's sheet to be the active sheet of its workbook.
    if (m_sheet->workbook() && m_sheet->workbook()->activeSheet() != m_sheet)
        throw VbError(1004, QStringLiteral("Shape 类的 Select 方法无效"));
    m_sheet->setSelectedShape(this);
}

void Shape::copy()
{
    Application *app = m_sheet ? m_sheet->application() : nullptr;
    if (!app)
        throw VbError(424, QStringLiteral("要求对象"));
    // The clipboard copy belongs to no sheet; the shared pointer the application is given holds
    // it.
    std::shared_ptr<Shape> c(cloneTo(nullptr));
    // Pasted on another sheet, a linked box still shows this sheet's cell.
    c->m_textLink = linkWithSheet(m_textLink, m_sheet);
    // Cell cut/copy mode is cleared, then the clone becomes the clipboard shape. A rendered image
    // goes to the system clipboard only when one could be made, and noteOwnClipboard is called
    // last.
    app->setCutCopyMode(false);
    app->setClipboardShape(std::move(c));
    const QImage image = shapeImage(*this);
    if (!image.isNull())
        ui().setClipboardImage(image);
    app->noteOwnClipboard();
}

void Shape::deleteShape()
{
    if (!m_sheet)
        throw VbError(424, QStringLiteral("要求对象"));
    m_sheet->removeShape(this);
}

bool Shape::exportPicture(const QString &fileName) const
{
    if (m_image.isEmpty())
        return false;
    // 'jpg' maps to 'jpeg' to match the extension pictureFormatOf stores, so exporting a JPEG to a
    // .jpg file writes the bytes unchanged.
    QString want = QFileInfo(fileName).suffix().toLower();
    if (want == QLatin1String("jpg"))
        want = QStringLiteral("jpeg");
    QByteArray bytes = m_image;
    // Only a non-empty suffix that differs from the stored format is decoded and re-encoded
    // through QImage, and a file name with no suffix gets the original bytes. If decoding or
    // encoding fails, the call returns false and writes nothing.
    if (!want.isEmpty() && want != m_imageExt) {
        QImage img;
        if (!img.loadFromData(m_image))
            return false;
        QBuffer buf(&bytes);
        bytes.clear();
        buf.open(QIODevice::WriteOnly);
        if (!img.save(&buf, want.toLatin1().constData()))
            return false;
    }
    return fx::writeFileAtomic(fileName, bytes);
}

Shape *Shape::cloneTo(Worksheet *sheet) const
{
    // The copied fill, line and aspect lock replace the constructor's per-type defaults, and the
    // id is copied unchanged.
    auto *c = new Shape(sheet, m_type);
    c->m_id = m_id;
    c->m_autoShapeType = m_autoShapeType;
    c->m_name = m_name;
    c->m_left = m_left;
    c->m_top = m_top;
    c->m_width = m_width;
    c->m_height = m_height;
    std::copy(std::begin(m_crop), std::end(m_crop), c->m_crop);
    c->m_lockAspect = m_lockAspect;
    c->m_fill = m_fill;
    c->m_line = m_line;
    c->m_text = m_text;
    c->m_textLink = m_textLink;
    c->m_image = m_image;
    c->m_imageExt = m_imageExt;
    c->m_sourceData = m_sourceData;
    c->m_sourcePath = m_sourcePath;
    return c;
}

// ---------------------------------------------------------------- Shapes

QList<Shape *> Shapes::list() const
{
    // A pictures-only view filters on every call, so indices count pictures alone: the second
    // picture is item(2) even when a text box comes before it in the sheet.
    if (!m_sheet)
        return {};
    if (!m_picturesOnly)
        return m_sheet->shapeList();
    QList<Shape *> out;
    for (Shape *s : m_sheet->shapeList())
        if (s->type() == msoPicture)
            out.append(s);
    return out;
}

int Shapes::count() const { return int(list().size()); }

Shape *Shapes::item(int index) const
{
    QList<Shape *> l = list();
    if (index < 1 || index > l.size())
        throw VbError(9, QStringLiteral("下标越界"));
    return l[index - 1];
}

Shape *Shapes::item(const QString &name) const
{
    // Returns the first shape whose name matches case-insensitively.
    for (Shape *s : list())
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s;
    throw VbError(9, QStringLiteral("下标越界"));
}

static Worksheet *usableSheet(Worksheet *s)
{
    // Both a missing sheet and a chart sheet raise 1004.
    if (!s || s->isChartSheet())
        throw VbError(1004, QStringLiteral("不能在此工作表上插入对象"));
    return s;
}

Shape *Shapes::addPicture(const QString &fileName, double left, double top, double width, double height)
{
    QFile f(fileName);
    // The size is checked before reading, and at most one byte past the limit is read, so the byte
    // overload's size check still catches a file that grew in the meantime.
    if (!f.open(QIODevice::ReadOnly))
        throw VbError(1004, QStringLiteral("找不到图片文件“%1”。").arg(fileName));
    if (f.size() > kMaxPictureBytes)
        throw VbError(1004, QStringLiteral("图片文件“%1”太大。").arg(fileName));
    QByteArray bytes = f.read(kMaxPictureBytes + 1);
    return addPicture(bytes, QString(), left, top, width, height);
}

Shape *Shapes::addPicture(const QByteArray &bytes, const QString &extension, double left, double top, double width, double height)
{
    usableSheet(m_sheet);
    // Sniffed content wins over the given extension. The extension is used, lower-cased, only when
    // the bytes are not recognized.
    QString ext = pictureFormatOf(bytes);
    if (ext.isEmpty())
        ext = extension.toLower();
    if (ext.isEmpty() || bytes.size() > kMaxPictureBytes)
        throw VbError(1004, QStringLiteral("无法插入图片：文件不是可识别的图片格式。"));
    if (width < 0 || height < 0) {
        QBuffer buf;
        buf.setData(bytes);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf);
        QSize px = reader.size();
        if (!px.isValid())
            px = QSize(96, 96);
        // Pixels are taken at 96 dpi and turned into points by 0.75, and an unreadable size counts
        // as 96x96 pixels, that is 72 points. Example: a 400x300 image given width 150 and height
        // -1 gets height 225*150/300 = 112.5.
        double w = px.width() * 0.75, h = px.height() * 0.75;
        if (width < 0 && height < 0) {
            width = w;
            height = h;
        } else if (width < 0)
            width = h > 0 ? w * height / h : w;
        else
            height = w > 0 ? h * width / w : h;
    }
    // place checks and registers the shape before the image is set, so a bad position raises
    // before any shape exists.
    Shape *sh = place(msoPicture, msoShapeRectangle, left, top, width, height);
    sh->setImage(bytes, ext);
    return sh;
}

Shape *Shapes::place(int type, int autoShapeType, double left, double top, double width, double height)
{
    Worksheet *s = usableSheet(m_sheet);
    checkLength(left, "Left");
    checkLength(top, "Top");
    checkLength(width, "Width");
    checkLength(height, "Height");
    auto *sh = new Shape(s, type);
    sh->m_autoShapeType = autoShapeType;
    // Negative positions and sizes are clamped to 0 once checkLength has rejected non-finite or
    // oversized values.
    sh->m_left = std::max(0.0, left);
    sh->m_top = std::max(0.0, top);
    sh->m_width = std::max(0.0, width);
    sh->m_height = std::max(0.0, height);
    s->addShapeObject(sh);
    touch(s);
    return sh;
}

Shape *Shapes::addShape(int autoShapeType, double left, double top, double width, double height)
{
    return place(msoAutoShape, autoShapeType, left, top, width, height);
}

Shape *Shapes::addTextbox(double left, double top, double width, double height)
{
    return place(msoTextBox, msoShapeRectangle, left, top, width, height);
}

Shape *Shapes::addLine(double beginX, double beginY, double endX, double endY)
{
    // A line is stored as its bounding box: begin (100,50) and end (20,80) give left 20, top 50,
    // width 80 and height 30. Which end was the beginning is not kept.
    return place(msoLine, msoShapeRectangle, std::min(beginX, endX), std::min(beginY, endY), std::abs(endX - beginX),
                 std::abs(endY - beginY));
}

Shape *Shapes::insert(const QString &fileName)
{
    Worksheet *s = usableSheet(m_sheet);
    Range at(s, Area{s->activeRow(), s->activeColumn(), s->activeRow(), s->activeColumn()});
    // The picture goes at the active cell's top-left corner at its own size.
    Shape *sh = addPicture(fileName, at.left(), at.top());
    // It is selected only on the active sheet, because select() raises otherwise.
    if (s->workbook() && s->workbook()->activeSheet() == s)
        sh->select();
    return sh;
}

} // namespace fx::excel
