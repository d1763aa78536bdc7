// The drawing commands of a cutting-list page: insertion of a picture or DXF
// drawing, and editing of its source file with the picture kept up to date.
#include "drawing_commands.h"
#include "common/gbk.h"

#include "common/vb.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/dxf/dxf.h"
#include "platform/dxf/render.h"
#include "platform/excel/excel.h"
#include "platform/ui/drawing_program.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/ui_services.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>

namespace fenwright {

using namespace fx::excel;

namespace {

const QString kTitle = QStringLiteral("系统提示");

void warn(const QString &text) { fx::ui().messageBox(text, kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation); }

Application *applicationOf(const QVariant &app)
{
    auto *a = qobject_cast<Application *>(app.value<QObject *>());
    if (!a)
        throw fx::VbError::standard(91);
    return a;
}

// The suffixes a source file may have; anything else is kept under the type its bytes show.
bool knownSuffix(const QString &suffix)
{
    static const QStringList known = {"dxf", "png", "jpg", "jpeg", "bmp", "gif"};
    return known.contains(suffix);
}

bool looksLikeDxf(const QString &fileName, const QByteArray &bytes)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("dxf"), Qt::CaseInsensitive) == 0
        || pictureFormatOf(bytes).isEmpty();
}

QByteArray readLimited(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = false;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPictureBytes)
        return {};
    *ok = true;
    return f.read(kMaxPictureBytes + 1);
}

// Whether the clipboard holds a picture that Paste puts on the sheet: one
// copied in the workbook, or an image copied in another program.
bool clipboardHasPicture(Application &app)
{
    const bool outside = app.clipboardReplacedOutside();
    if (!outside && app.clipboardShape())
        return true;
    if (!outside && !app.clipboard().source.isNull())
        return false;   // copied cells
    return !fx::ui().clipboardImage().isNull();
}

// The picture or DXF file the user picks when the clipboard holds no picture,
// inserted at the cell at; null when the user cancels. A file that cannot be
// read raises VbError 1004 with the reason.
Shape *insertFile(Worksheet &sheet, const Range &at)
{
    const QString dir = sheet.workbook() ? sheet.workbook()->path() : QString();
    const QString file = fx::ui().openFileName(
        QStringLiteral("粘贴板中没有图片,请选择要插入的大样图形文件"), dir,
        QStringLiteral("图形文件 (*.dxf *.png *.jpg *.jpeg *.bmp *.gif);;DXF 图形 (*.dxf);;图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return nullptr;
    // The file is kept with the workbook, whose pictures may be 64 MB at most.
    const QFileInfo info(file);
    static_assert(kMaxPictureBytes == fx::dxf::kMaxFileBytes);
    if (info.size() > kMaxPictureBytes)
        throw fx::VbError(1004, fx::dxf::tooLargeMessage(file, info.size()));
    bool ok = false;
    const QByteArray bytes = readLimited(file, &ok);
    if (!ok)
        throw fx::VbError(1004, QStringLiteral("无法读取图形文件“%1”。").arg(QDir::toNativeSeparators(file)));
    QString ext;
    // A large drawing takes a while: a window shows how far it is and lets
    // the user cancel (fx::WorkCancelled), the page left as it was.
    fx::ProgressWindow progress(QStringLiteral("插入大样"));
    const QByteArray picture = drawings::pictureOfSource(bytes, file, &ext, [&](double done) { progress.report(done); });
    Shape *pic = sheet.shapes().addPicture(picture, ext, at.left(), at.top());
    pic->setSource(bytes, QFileInfo(file).absoluteFilePath());
    pic->select();
    return pic;
}

// The files being edited, each with the picture it feeds and the state of the
// file when it was last taken.
class DrawingWatcher : public QObject {
public:
    static DrawingWatcher &instance()
    {
        static auto *w = new DrawingWatcher;
        return *w;
    }

    void watch(const QString &path, Shape *shape)
    {
        Entry &e = m_entries[path];
        e.shape = shape;
        e.stamp = stampOf(path);
        if (!m_watcher.files().contains(path))
            m_watcher.addPath(path);
        const QString dir = QFileInfo(path).absolutePath();
        if (!m_watcher.directories().contains(dir))
            m_watcher.addPath(dir);
    }

    int count() const { return int(m_entries.size()); }

    void clear()
    {
        m_entries.clear();
        if (!m_watcher.files().isEmpty())
            m_watcher.removePaths(m_watcher.files());
        if (!m_watcher.directories().isEmpty())
            m_watcher.removePaths(m_watcher.directories());
    }

private:
    struct Entry {
        QPointer<Shape> shape;
        QString stamp;
    };

    DrawingWatcher()
    {
        // Many programs save by writing a new file and renaming it over the
        // old one: the folder is watched too, and the file added again.
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { check(); });
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { check(); });
    }

    static QString stampOf(const QString &path)
    {
        const QFileInfo info(path);
        if (!info.exists())
            return QString();
        return QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('/') + QString::number(info.size());
    }

    void check()
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (!it->shape) {
                m_watcher.removePath(it.key());
                it = m_entries.erase(it);
                continue;
            }
            const QString stamp = stampOf(it.key());
            // A file half written reads as broken: it is taken when it is whole.
            if (!stamp.isEmpty() && stamp != it->stamp && drawings::refreshFromFile(*it->shape, it.key()))
                it->stamp = stamp;
            if (!stamp.isEmpty() && !m_watcher.files().contains(it.key()))
                m_watcher.addPath(it.key());
            ++it;
        }
    }

    QFileSystemWatcher m_watcher;
    QHash<QString, Entry> m_entries;
};

QString drawingWorkFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/drawings");
}

// Opens the drawing's source for editing and watches it.
void openForEditing(Shape &shape)
{
    if (shape.sourceData().isEmpty())
        throw fx::VbError(1004, QStringLiteral("该大样是从粘贴板粘贴的图片，没有可编辑的源文件。"
                                               "请用“插入大样”从 DXF 图形或图片文件插入后再编辑。"));
    const QString path = drawings::editableFile(shape, drawingWorkFolder());
    if (path.isEmpty())
        throw fx::VbError(75, QStringLiteral("无法在“%1”中写出大样的源文件。").arg(QDir::toNativeSeparators(drawingWorkFolder())));
    const bool dxf = QFileInfo(path).suffix().compare(QLatin1String("dxf"), Qt::CaseInsensitive) == 0;
    const QString program = dxf ? fx::drawingProgramSetting().trimmed() : QString();
    if (!program.isEmpty()) {
        if (!fx::ui().startProgram(program, {path}, fx::WindowStyle::NormalFocus))
            throw fx::VbError(1004, QStringLiteral("无法启动图形程序“%1”。").arg(program));
    } else if (!fx::ui().openDocument(path)) {
        throw fx::VbError(1004, QStringLiteral("系统中没有能打开“%1”的程序。请在“工具”菜单的“图形程序”中选择绘图程序。")
                                    .arg(QFileInfo(path).fileName()));
    }
    DrawingWatcher::instance().watch(path, &shape);
}

} // namespace

namespace drawings {

QImage renderForPage(const fx::dxf::Drawing &drawing, const QString &name, const std::function<void(double)> &progress)
{
    QRectF b = drawing.bounds();
    if (drawing.entities.empty() || (b.width() <= 0 && b.height() <= 0))
        throw fx::VbError(1004, QStringLiteral("DXF 图形中没有可以显示的直线、圆弧、多段线或文字。"));
    const double extent = std::max({b.width(), b.height(), 1e-6});
    const double margin = extent * 0.03;
    b.adjust(-margin, -margin, margin, margin);
    // About four pixels a point at the page's 220 points, at most 6000 pixels across the drawing.
    constexpr double kHeightPx = 880, kMaxWidthPx = 6000;
    double scale = kHeightPx / b.height();
    if (b.width() * scale > kMaxWidthPx)
        scale = kMaxWidthPx / b.width();
    const double h = std::max(40.0, b.height() * scale);
    const double w = std::max(40.0, b.width() * scale);
    const double pad = kCropSide / kDrawingHeight * h;
    const QTransform transform = fx::dxf::fitTransform(b, QRectF(pad, 0, w, h));
    // The time a picture takes grows with the length of line in it; a drawing
    // of millions of crossing lines would take minutes to come out black.
    if (const double drawn = fx::dxf::drawnLength(drawing, transform); drawn > kMaxDrawnPixels)
        throw fx::VbError(1004, QStringLiteral("DXF 图形“%1”的线条太密(画成大样图片共 %2 万像素长的线，最多 %3 万像素)，"
                                               "图片只会是一片黑，不能插入。请删去图中的填充线等多余的线条后再插入。")
                                    .arg(name)
                                    .arg(std::ceil(drawn / 1e4), 0, 'f', 0)
                                    .arg(kMaxDrawnPixels / 1e4, 0, 'f', 0));
    QImage image(int(std::ceil(w + 2 * pad)), int(std::ceil(h)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    fx::dxf::RenderStyle style;
    style.lineWidth = 2;
    style.progress = progress;
    fx::dxf::render(painter, drawing, transform, style);
    painter.end();
    return image;
}

QByteArray pictureOfSource(const QByteArray &bytes, const QString &fileName, QString *extension,
                           const std::function<void(double)> &progress)
{
    const QString name = QFileInfo(fileName).fileName();
    if (!looksLikeDxf(fileName, bytes)) {
        *extension = pictureFormatOf(bytes);
        return bytes;
    }
    // Reading is the first half of the work, drawing the second.
    auto part = [&](double from) {
        return progress ? fx::dxf::Progress([&progress, from](double done) { progress(from + done / 2); }) : fx::dxf::Progress();
    };
    fx::dxf::Drawing drawing;
    try {
        drawing = fx::dxf::parse(bytes, part(0));
    } catch (const fx::dxf::DxfError &e) {
        if (QFileInfo(fileName).suffix().compare(QLatin1String("dxf"), Qt::CaseInsensitive) != 0)
            throw fx::VbError(1004, QStringLiteral("文件“%1”不是可识别的图片或 DXF 图形。").arg(name));
        throw fx::VbError(1004, QStringLiteral("DXF 图形“%1”无法读取：%2").arg(name, e.message()));
    }
    const QImage image = renderForPage(drawing, name, part(0.5));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    *extension = QStringLiteral("png");
    return png;
}

QString editableFile(const Shape &shape, const QString &workFolder)
{
    if (shape.sourceData().isEmpty())
        return QString();
    const QFileInfo original(shape.sourcePath());
    QString suffix = original.suffix().toLower();
    if (!knownSuffix(suffix)) {
        suffix = pictureFormatOf(shape.sourceData());
        if (suffix == QLatin1String("jpeg"))
            suffix = QStringLiteral("jpg");
        if (!knownSuffix(suffix))
            suffix = QStringLiteral("dxf");
    }
    // The user's own file, while it still holds what the workbook keeps.
    if (!shape.sourcePath().isEmpty() && original.isAbsolute() && original.isFile() && original.suffix().toLower() == suffix) {
        bool ok = false;
        if (readLimited(original.absoluteFilePath(), &ok) == shape.sourceData() && ok)
            return original.absoluteFilePath();
    }
    // Else a copy in the working folder, named after the original file (its
    // name only, without characters a file name cannot hold).
    QString base = original.completeBaseName();
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : base)
        if (bad.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("大样");
    base = base.left(80);
    if (!QDir().mkpath(workFolder))
        return QString();
    for (int n = 1; n < 10000; ++n) {
        const QString path = QDir(workFolder).filePath(n == 1 ? base + QLatin1Char('.') + suffix
                                                              : QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(suffix));
        QFile f(path);
        if (f.exists()) {
            bool ok = false;
            if (readLimited(path, &ok) == shape.sourceData() && ok)
                return path;
            continue;
        }
        if (!fx::writeFileAtomic(path, shape.sourceData()))
            return QString();
        return path;
    }
    return QString();
}

bool refreshFromFile(Shape &shape, const QString &path)
{
    bool ok = false;
    const QByteArray bytes = readLimited(path, &ok);
    if (!ok || bytes.isEmpty())
        return false;
    QString ext;
    QByteArray picture;
    try {
        picture = pictureOfSource(bytes, path, &ext);
    } catch (const std::exception &) {
        return false;
    }
    QImage image;
    if (!image.loadFromData(picture) || image.height() <= 0)
        return false;
    // The picture keeps its place and height; its width follows the new
    // proportions, less the crops it has.
    const double fullWidth = shape.height() + shape.cropTop() + shape.cropBottom() > 0
        ? (shape.height() + shape.cropTop() + shape.cropBottom()) * image.width() / image.height()
        : image.width() * 0.75;
    const bool lock = shape.lockAspectRatio();
    const double crops[4] = {shape.cropLeft(), shape.cropTop(), shape.cropRight(), shape.cropBottom()};
    shape.setLockAspectRatio(false);
    shape.setImage(picture, ext);
    shape.setWidth(std::max(1.0, fullWidth - crops[0] - crops[2]));
    // The picture's white bands are as wide as before: the crops stay in points.
    shape.setCrops(crops[0], crops[1], crops[2], crops[3]);
    shape.setLockAspectRatio(lock);
    shape.setSource(bytes, path);
    return true;
}

int watchedFiles() { return DrawingWatcher::instance().count(); }
void stopWatching() { DrawingWatcher::instance().clear(); }

} // namespace drawings

void InsertDrawing(const QVariant &appArg)
{
    state().MyApp = appArg;
    Application *app = applicationOf(appArg);
    app->setScreenUpdating(false);
    Worksheet *sheet = app->activeSheet();
    const QString marker = pages::pageMarker();

    // The page of the active cell: up from it to the row whose column A holds the marker.
    int row = sheet ? app->activeCell().row() : 0;
    while (row >= 1 && pages::cellText(*sheet, row, 1) != marker)
        --row;
    if (row < 1) {
        warn(QStringLiteral("在当前表格未找到正确格式的下料图！"));
        return;
    }
    const Range second = sheet->cells(row + 1, 1);
    second.select();
    if ((row - 1) % pages::kPageRows != 0)
        warn(QStringLiteral("下料图格式不对或表格中有多余空行！"));
    const double top = second.top();

    Shape *picture = nullptr;
    if (clipboardHasPicture(*app)) {
        try {
            sheet->paste();
            picture = sheet->selectedShape();
        } catch (const std::exception &) {
            warn(QStringLiteral("您未把所需要插入的图片拷贝到粘贴板！"));
            return;
        }
    } else {
        try {
            picture = insertFile(*sheet, second);
        } catch (const fx::VbError &e) {
            warn(e.description());
            return;
        } catch (const fx::WorkCancelled &) {
            return; // cancelled in the progress window: nothing inserted
        }
        if (!picture) {
            warn(QStringLiteral("您未把所需要插入的图片拷贝到粘贴板！"));
            return;
        }
    }

    // Every step on its own: a failing one is passed over and remembered.
    bool failed = false;
    auto step = [&](const std::function<void(Shape &)> &f) {
        try {
            if (!picture)
                throw fx::VbError(438, QStringLiteral("对象不支持该属性或方法"));
            f(*picture);
        } catch (const std::exception &) {
            failed = true;
        }
    };
    step([](Shape &p) {
        if (p.height() <= 0)
            throw fx::VbError::standard(11);
        p.setWidth(p.width() * drawings::kDrawingHeight / p.height());
    });
    step([](Shape &p) { p.setHeight(drawings::kDrawingHeight); });
    step([](Shape &p) { p.setCropRight(drawings::kCropSide); });
    step([](Shape &p) { p.setCropLeft(drawings::kCropSide); });
    step([&](Shape &p) { p.setTop(top + 3); });
    step([](Shape &p) { p.setLeft(3); });
    step([](Shape &p) {
        p.fill().setVisible(msoTrue);
        p.fill().solid();
        p.fill().setForeSchemeColor(65);
        p.fill().transparency = 0;
        p.line().weight = 0.75;
        p.line().dashStyle = msoLineSolid;
        p.line().style = msoLineSingle;
        p.line().transparency = 0;
        p.line().setVisible(msoTrue);
        p.line().setForeSchemeColor(9);
        p.line().backRgb = 0xFFFFFF;
    });
    sheet->cells(row, 1).select();
    if (failed) {
        warn(QStringLiteral("粘贴板中的图形格式可能不正确！"));
        return;
    }
    app->setScreenUpdating(true);
}

void EditDrawingObject(const QVariant &appArg)
{
    Application *app = applicationOf(appArg);
    Worksheet *sheet = app->activeSheet();
    if (!sheet)
        throw fx::VbError(438, QStringLiteral("对象不支持该属性或方法"));
    const int r = pages::PageTopRow(app->activeCell().row());
    // The page's picture is looked for in its rows: not where they are out
    // of place (the picture there may be another page's).
    if (const std::optional<pages::PagingFault> off = pages::rowsOutOfPlace(*sheet, r)) {
        warn(off->text() + QStringLiteral(",不能确定当前单元格所在下料单的大样图,请先改正这页下料单。"));
        return;
    }
    sheet->cells(r, 1).select();
    const double from = sheet->cells(r + 1, 1).top();
    const double to = sheet->cells(r + 33, 1).top();
    Shape *found = nullptr;
    Shapes shapes = sheet->shapes();
    for (int i = 1; i <= shapes.count() && !found; ++i) {
        Shape *s = shapes.item(i);
        const QString name = s->name();
        if ((name.startsWith(QStringLiteral("Object")) || name.startsWith(QStringLiteral("Picture"))) && s->top() > from
            && s->top() + s->height() < to)
            found = s;
    }
    try {
        if (!found)
            throw fx::VbError(438, QStringLiteral("对象不支持该属性或方法"));
        found->select();
        openForEditing(*found);
    } catch (const fx::VbError &e) {
        warn(QStringLiteral("当前错误:") + e.description());
    }
}

void installDrawingCommands(LaterCommands &commands)
{
    commands.insertDrawing = [](const QVariant &app) { InsertDrawing(app); };
    commands.editDrawingObject = [](const QVariant &app) { EditDrawingObject(app); };
}

} // namespace fenwright
