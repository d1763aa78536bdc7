#include "in_form.h"

#include "cutledger/modules/page_insert.h"
#include "cutledger/modules/shared_state.h"
#include "cutledger/modules/template_library.h"
#include "common/gbk.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/ui/ui_services.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace cutledger {

namespace pages = fenwright::pages;
using namespace fx::excel;

namespace {

int px(int twips) { return twips / 15; }
void place(QWidget *w, int l, int t, int width, int height) { w->setGeometry(px(l), px(t), px(width), px(height)); }

QString windowNumberAt(Worksheet &sheet, int top)
{
    const QVariant v = sheet.cells(top + 1, pages::colG).value();
    return isError(v) ? QString() : fx::vb::Trim(fx::vb::CStr(v));
}

// The preview box's size: an empty preview is stored as a blank bitmap of it.
constexpr int kBoxWidth = 4215, kBoxHeight = 3735;

} // namespace

InForm::InForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InForm"));
    setWindowTitle(QStringLiteral("模板导出"));
    setFixedSize(px(7680), px(4440));

    auto *frame1 = new QGroupBox(QStringLiteral("图形预览"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    place(frame1, 120, 120, 4455, 4095);
    Picture1 = new QLabel(frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setStyleSheet(QStringLiteral("background: white"));
    place(Picture1, 120, 240, kBoxWidth, kBoxHeight);

    auto *frame2 = new QGroupBox(QStringLiteral("导出选项"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    place(frame2, 4680, 120, 2895, 3495);
    auto label = [&](const QString &text, int top) {
        auto *l = new QLabel(text, frame2);
        place(l, 120, top, 2655, 255);
    };
    label(QStringLiteral("系列名称"), 300);
    Combo1 = new QComboBox(frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    place(Combo1, 120, 570, 2655, 330);
    label(QStringLiteral("模板名称"), 1020);
    Combo2 = new QComboBox(frame2);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    place(Combo2, 120, 1290, 2655, 330);
    label(QStringLiteral("模板描述"), 1740);
    Text1 = new QPlainTextEdit(frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    place(Text1, 120, 2010, 2655, 1335);

    Command1 = new QPushButton(QStringLiteral("导 出"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    place(Command1, 4800, 3840, 1215, 375);
    Command2 = new QPushButton(QStringLiteral("关 闭"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    place(Command2, 6240, 3840, 1215, 375);

    // A click on an item (or choosing it from the script) is the list's Click.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { fx::guardHandler([this] { Combo1_Click(); }); });
    connect(Combo2, &QComboBox::currentIndexChanged, this, [this] { fx::guardHandler([this] { Combo2_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

InForm::~InForm() { closeLibrary(); }

void InForm::closeLibrary() { m_lib.reset(); }

void InForm::setPicture(const QImage &image)
{
    m_picture = image;
    if (image.isNull())
        Picture1->clear();
    else
        Picture1->setPixmap(QPixmap::fromImage(image).scaled(Picture1->contentsRect().size(), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));
}

void InForm::Form_Load()
{
    const QSignalBlocker b1(Combo1), b2(Combo2);
    Combo1->clear();
    Combo2->clear();
    Text1->clear();

    Application &app = storedApplication();
    Worksheet *sheet = app.activeSheet();
    if (!sheet)
        throw fx::VbError::standard(91);
    const int top = (app.activeCell().row() - 1) / pages::kPageRows * pages::kPageRows + 1;
    const QString number = windowNumberAt(*sheet, top);
    // A page off the 34-row grid has its header rows out of place: G2 may
    // hold another row's text (the marker row's "窗号" after a row inserted
    // above), which is no window number.
    // Columns moved with column A's marker leave another column's text in G2
    // (eleven deleted at A put "角度" there): no window number either.
    const auto offGrid = fenwright::pages::walkEndFault(*sheet, top);
    if (number.isEmpty() || (offGrid && (offGrid->offGrid() || offGrid->columnsOff()))) {
        Command1->setEnabled(false);
        // A page moved off the 34-row grid, or a row inserted above its
        // header, has its window number a row lower or higher; columns moved
        // at A leave another column's text there.
        auto fault = fenwright::pages::rowsOutOfPlace(*sheet, top);
        if (!fault)
            fault = offGrid;
        if (fault)
            showMessage(fault->text() + QStringLiteral(",当前单元格所在的第%1行至第%2行不是一页完整的下料单,不能导出。")
                                            .arg(top)
                                            .arg(top + pages::kPageRows - 1),
                        fx::MsgIcon::Exclamation);
        return;
    }
    // The list is the unbroken run of pages carrying the window number; rows
    // are kept whole (the engine's sheets are longer than 32767 rows).
    m_first = top;
    while (m_first > 1 && windowNumberAt(*sheet, m_first - pages::kPageRows) == number)
        m_first -= pages::kPageRows;
    int next = m_first;
    QList<int> tops;
    while (windowNumberAt(*sheet, next) == number) {
        tops << next;
        next += pages::kPageRows;
    }
    // Its rows as the page reader gives them: to the row before the next
    // page's marker (a row deleted inside its last page leaves that marker
    // inside the page's 34 rows).
    const fenwright::pages::ListRows rows = fenwright::pages::listRows(*sheet, tops, number);
    m_last = rows.last;
    // A page of the list whose frame is off, or that lies off the 34-row grid,
    // or a next page off the grid that carries its number, would become a
    // template with its rows out of place or cut short: nothing is exported
    // until it is put right.
    std::optional<fenwright::pages::PagingFault> off = rows.fault;
    for (int page : tops)
        if (!off)
            off = fenwright::pages::rowsOutOfPlace(*sheet, page);
    if (off) {
        Command1->setEnabled(false);
        showMessage(off->text() + QStringLiteral(",下料单“%1”不能导出,请先改正这页下料单。").arg(number), fx::MsgIcon::Exclamation);
        return;
    }
    // The list ends at a page without the marker while cutting lists follow:
    // its later pages may lie off the grid, so the rows taken are named.
    if (const auto stopped = fenwright::pages::walkEndFault(*sheet, next))
        showMessage(stopped->text() + QStringLiteral(",导出的下料单“%1”只取第%2行至第%3行,如果它还有以后的页,请先改正分页再导出。")
                                          .arg(number)
                                          .arg(m_first)
                                          .arg(m_last),
                    fx::MsgIcon::Exclamation);

    // The elevation picture: the first picture or object lying within the list.
    const double firstTop = sheet->cells(m_first, pages::colA).top();
    const double lastTop = sheet->cells(m_last, pages::colA).top();
    const Shapes shapes = sheet->shapes();
    for (int i = 1; i <= shapes.count(); ++i) {
        Shape *shape = shapes.item(i);
        const QString name = shape->name();
        if (!(name.left(6) == QLatin1String("Object") || name.left(7) == QLatin1String("Picture")))
            continue;
        if (shape->top() > firstTop && shape->top() + shape->height() < lastTop) {
            shape->select();
            shape->copy();
            setPicture(fx::ui().clipboardImage());
            break;
        }
    }

    closeLibrary();
    m_lib = std::make_unique<TemplateLibrary>(TemplateLibrary::open(state().pt));
    Combo1->addItems(m_lib->seriesNames());
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
        Combo1_Click();
    }
}

void InForm::Combo1_Click()
{
    const QSignalBlocker b2(Combo2);
    Combo2->clear();
    Text1->clear();
    if (!m_lib)
        return;
    Combo2->addItems(m_lib->templateNames(Combo1->currentText()));
    Combo2->setCurrentIndex(-1);
}

void InForm::Combo2_Click()
{
    Text1->clear();
    if (!m_lib || Combo2->currentIndex() < 0)
        return;
    const auto rec = m_lib->find(Combo1->currentText(), Combo2->currentText());
    if (!rec)
        return;
    // The stored picture replaces the one taken from the sheet.
    QImage image;
    image.loadFromData(rec->bmp);
    setPicture(image);
    if (!rec->description.isNull())
        Text1->setPlainText(rec->description.toString());
}

void InForm::Command1_Click()
{
    const QString series = Combo1->currentText();
    const QString name = Combo2->currentText();
    if (series.isEmpty() || name.isEmpty()) {
        showMessage(QStringLiteral("请将分类填写清楚后再添加!"));
        return;
    }
    if (!m_lib)
        m_lib = std::make_unique<TemplateLibrary>(TemplateLibrary::open(state().pt));
    // A name the series already holds would give a second template that the
    // browser shows under the same name: stored only when the user says so.
    if (m_lib->find(series, name)
        && fx::ui().messageBox(QStringLiteral("系列“%1”中已有名为“%2”的模板,仍要再存入一个同名的模板吗?").arg(series, name),
                               QStringLiteral("运行提示"), fx::MsgButtons::YesNo, fx::MsgIcon::Question,
                               fx::MsgDefault::Second)
               != fx::MsgAnswer::Yes)
        return;

    Application &app = storedApplication();
    Worksheet *sheet = app.activeSheet();
    if (!sheet)
        throw fx::VbError::standard(91);
    // This program's own scratch files: an export in another program started
    // from the same install folder neither replaces nor removes them.
    const QString xlsFile = scratchFile(QStringLiteral("temp.xls"));
    const QString bmpFile = scratchFile(QStringLiteral("temp.bmp"));

    // The rows go through a new workbook saved to the scratch file; that
    // workbook is closed, the user's workbook and sheet made active again
    // and screen updating restored however this ends. References to the
    // list's own rows follow them to rows 1 and on of the template.
    app.setScreenUpdating(false);
    QPointer<Workbook> userBook = app.activeWorkbook();
    QPointer<Worksheet> userSheet = sheet;
    Workbook *book = nullptr;
    auto backToUser = [&] {
        if (book)
            book->close(false);
        book = nullptr;
        if (userBook && userSheet) {
            userBook->activate();
            userSheet->select();
        }
        app.setScreenUpdating(true);
    };
    // The scratch files go when the command ends, whether stored or not.
    struct ScratchFiles {
        QStringList paths;
        ~ScratchFiles()
        {
            for (const QString &p : paths)
                QFile::remove(p);
        }
    } scratch{{xlsFile, bmpFile}};
    try {
        book = app.workbooks()->add();
        insertCopiedRows(*sheet, m_first, m_last, *book->activeSheet(), 1);
        if (QFile::exists(xlsFile))
            QFile::remove(xlsFile);
        book->saveAs(xlsFile);
        QImage image = m_picture;
        if (image.isNull()) {
            image = QImage(px(kBoxWidth), px(kBoxHeight), QImage::Format_RGB32);
            image.fill(Qt::white);
        }
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        fx::writeFileOrThrow(bmpFile, bmp);
        backToUser();
    } catch (...) {
        backToUser();
        throw;
    }

    auto readFile = [](const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw fx::VbError::standard(53);
        return f.readAll();
    };
    TemplateRecord rec;
    rec.series = series;
    rec.name = name;
    rec.bmp = readFile(bmpFile);
    rec.xls = readFile(xlsFile);
    rec.description = Text1->toPlainText();
    m_lib->add(rec);
    showMessage(QStringLiteral("模板导出成功!"));
}

void InForm::Command2_Click()
{
    closeLibrary();
    reject();
}

} // namespace cutledger
