#include "sample_job.h"

#include "platform/excel/application.h"

#include <cmath>

using namespace fx::excel;

namespace {

// One profile cut: its length in millimetres, the pieces per window (multiplied by the window
// count in the sheet formula), and the cut angle as text.
struct Profile {
    QString name, code;
    int length;
    int perWindow;
    QString angle;
};
// One glass size in millimetres with the panes per window; name holds the kind of glass.
struct Pane {
    int width, height, perWindow;
    QString name;
};
// perWindow is a double because some fittings, such as strip and seal lengths, are metres per
// window rather than pieces.
struct Fitting {
    QString name, code, unit;
    double perWindow;
    QString requirement;
};
// One cutting list: count is how many such windows are made and becomes the count cell of the
// first page; width and height are the opening in millimetres; the helpers append to the three
// item lists, which may span several pages.
struct Window {
    QString number;      // 窗号
    QString elevation;   // 立面名称
    QString series;
    QString colour;
    int count;
    int width, height;
    QString drawing;     // 图号
    QStringList requirements;
    QList<Profile> profiles;
    QList<Pane> panes;
    QList<Fitting> fittings;
};

const QString kProject = QStringLiteral("阳光花园住宅小区");
const QString kSliding = QStringLiteral("90系列推拉窗");
const QString kCasement = QStringLiteral("50系列平开窗");
const QString kDoor = QStringLiteral("70系列推拉门");
const QString kInsulated = QStringLiteral("5+9A+5中空玻璃");
const QString kClear = QStringLiteral("5mm白玻");
const QString kFrosted = QStringLiteral("5mm磨砂玻璃");
const QString kTempered = QStringLiteral("6mm钢化玻璃");

// Four numbered requirement lines; only the first one carries the series name, through %1.
QStringList standardRequirements(const QString &series)
{
    return {QStringLiteral("1.型材壁厚不小于1.4mm，%1").arg(series),
            QStringLiteral("2.框扇角部组装后注胶密封"),
            QStringLiteral("3.玻璃四周打中性硅酮耐候胶"),
            QStringLiteral("4.五金件安装牢固，开启灵活")};
}

// A two-sash sliding window (or door) of the given series.
void addSliding(Window &w, int width, int height, const QString &prefix, const QString &glass, bool door)
{
    // Each sash overlaps the middle by 20 mm: a 1500 × 1500 window gives sashes 770 wide and 1440
    // high, and a door loses 70 mm instead of 60, so 2100 × 2400 gives 2330.
    const int sashW = width / 2 + 20;
    const int sashH = height - (door ? 70 : 60);
    w.profiles << Profile{QStringLiteral("上滑"), prefix + "01", width, 1, QStringLiteral("45°")}
               << Profile{QStringLiteral("下滑"), prefix + "02", width, 1, QStringLiteral("45°")}
               << Profile{QStringLiteral("边封"), prefix + "03", height, 2, QStringLiteral("45°")}
               << Profile{QStringLiteral("光企"), prefix + "04", sashH, 2, QStringLiteral("90°")}
               << Profile{QStringLiteral("勾企"), prefix + "05", sashH, 2, QStringLiteral("90°")}
               << Profile{QStringLiteral("上方"), prefix + "06", sashW - 60, 2, QStringLiteral("90°")}
               << Profile{QStringLiteral("下方"), prefix + "07", sashW - 60, 2, QStringLiteral("90°")};
    // The glass is the sash less 82 by 110 mm, which is 688 × 1330 for the 1500 window, two per
    // window.
    w.panes << Pane{sashW - 82, sashH - 110, 2, glass};
    // The last fitting's amount is twice the sash perimeter, rounded to tenths of a metre: for 770
    // × 1440, (2·1440 + 2·770)·2 = 8840 mm, round(88.4) = 88, giving 8.8.
    w.fittings << Fitting{door ? QStringLiteral("推拉门锁") : QStringLiteral("月牙锁"), door ? "TMS-01" : "YYS-02",
                          QStringLiteral("把"), 1, QStringLiteral("锌合金")}
               << Fitting{QStringLiteral("滑轮"), door ? "HL-70" : "HL-90", QStringLiteral("个"), 4, QStringLiteral("不锈钢轴承")}
               << Fitting{QStringLiteral("防撞块"), "FZ-01", QStringLiteral("个"), 4, QString()}
               << Fitting{QStringLiteral("毛条"), "5*7", QStringLiteral("米"), std::round((2.0 * sashH + 2.0 * sashW) * 2 / 100) / 10, QStringLiteral("加片")};
}

// Sashes are a fixed 560 mm wide and 90 mm shorter than the window; sashes sets the mullion count
// and how many sash profiles, panes and fittings are listed.
void addCasement(Window &w, int width, int height, int sashes, const QString &glass)
{
    // Outer frame, one mullion per opening sash, a fixed pane in the middle when wide enough.
    const int sashW = 560;
    const int sashH = height - 90;
    w.profiles << Profile{QStringLiteral("外框"), "PK50-01", width, 2, QStringLiteral("45°")}
               << Profile{QStringLiteral("外框"), "PK50-01", height, 2, QStringLiteral("45°")};
    // The mullion is listed only when the width exceeds the sashes plus 100 mm: 900 wide with one
    // sash passes (900 > 660), but 600 wide does not.
    if (width > sashW * sashes + 100)
        w.profiles << Profile{QStringLiteral("中梃"), "PK50-02", height - 90, sashes, QStringLiteral("90°")};
    w.profiles << Profile{QStringLiteral("扇料"), "PK50-03", sashW, 2 * sashes, QStringLiteral("45°")}
               << Profile{QStringLiteral("扇料"), "PK50-03", sashH, 2 * sashes, QStringLiteral("45°")}
               << Profile{QStringLiteral("压线"), "PK50-05", sashW - 120, 2 * sashes, QStringLiteral("45°")}
               << Profile{QStringLiteral("压线"), "PK50-05", sashH - 120, 2 * sashes, QStringLiteral("45°")};
    w.panes << Pane{sashW - 130, sashH - 130, sashes, glass};
    // The width left after the sashes and 90 mm goes to a fixed pane, listed only above 100 mm:
    // for 900 × 1500, 900 − 560 − 90 = 250 gives a 240 × 1400 pane with its beads, while 600 wide
    // gives −50 and no pane.
    const int fixedW = width - sashW * sashes - 90;
    if (fixedW > 100) {
        w.profiles << Profile{QStringLiteral("压线"), "PK50-05", fixedW, 2, QStringLiteral("45°")}
                   << Profile{QStringLiteral("压线"), "PK50-05", height - 90, 2, QStringLiteral("45°")};
        w.panes << Pane{fixedW - 10, height - 100, 1, glass};
    }
    // For 900 × 1500 with one sash the seal is 2·2400 + 4·(560 + 1410) = 12680 mm, which rounds to
    // 12.7 m.
    w.fittings << Fitting{QStringLiteral("执手"), "ZS-50", QStringLiteral("把"), double(sashes), QStringLiteral("铝合金")}
               << Fitting{QStringLiteral("合页"), "HY-3", QStringLiteral("副"), 2.0 * sashes, QStringLiteral("不锈钢")}
               << Fitting{QStringLiteral("传动器"), "CDQ-400", QStringLiteral("套"), double(sashes), QString()}
               << Fitting{QStringLiteral("密封胶条"), "JT-50", QStringLiteral("米"),
                          std::round((2.0 * (width + height) + 4.0 * sashes * (sashW + sashH)) / 100) / 10, QStringLiteral("三元乙丙")};
}

// drawing is padded to two digits, so 7 becomes "YG-MC-07"; the item lists start empty and the
// caller fills them.
Window makeWindow(const QString &number, const QString &elevation, const QString &series, const QString &colour,
                  int count, int width, int height, int drawing)
{
    Window w;
    w.number = number;
    w.elevation = elevation;
    w.series = series;
    w.colour = colour;
    w.count = count;
    w.width = width;
    w.height = height;
    w.drawing = QStringLiteral("YG-MC-%1").arg(drawing, 2, 10, QLatin1Char('0'));
    w.requirements = standardRequirements(series);
    return w;
}

QList<Window> buildingOne()
{
    QList<Window> list;
    // The same Window is reused: each makeWindow assignment replaces every field, item lists
    // included, after the previous window has been copied into the list.
    Window w = makeWindow("C1515", QStringLiteral("TC1 卧室推拉窗"), kSliding, QStringLiteral("白色"), 24, 1500, 1500, 1);
    addSliding(w, 1500, 1500, "TL90-", kInsulated, false);
    list << w;
    w = makeWindow("C1815", QStringLiteral("TC2 客厅推拉窗"), kSliding, QStringLiteral("白色"), 12, 1800, 1500, 2);
    addSliding(w, 1800, 1500, "TL90-", kInsulated, false);
    list << w;
    w = makeWindow("C0915", QStringLiteral("PC1 厨房平开窗"), kCasement, QStringLiteral("白色"), 12, 900, 1500, 3);
    addCasement(w, 900, 1500, 1, kInsulated);
    list << w;
    w = makeWindow("C0609", QStringLiteral("PC2 卫生间平开窗"), kCasement, QStringLiteral("白色"), 24, 600, 900, 4);
    addCasement(w, 600, 900, 1, kFrosted);
    list << w;
    w = makeWindow("C1215", QStringLiteral("PC3 次卧平开窗"), kCasement, QStringLiteral("白色"), 12, 1200, 1500, 5);
    addCasement(w, 1200, 1500, 1, kInsulated);
    list << w;
    w = makeWindow("M2124", QStringLiteral("TM1 阳台推拉门"), kDoor, QStringLiteral("白色"), 12, 2100, 2400, 6);
    addSliding(w, 2100, 2400, "TM70-", kTempered, true);
    list << w;
    // The corner window of the living room: two sliding and two casement parts
    // with transoms above; more items than one page holds.
    w = makeWindow("ZC3618", QStringLiteral("ZC1 客厅转角组合窗"), kSliding, QStringLiteral("白色"), 6, 3600, 1800, 7);
    // Several helpers add to one Window here, ending with 35 profiles, 14 panes and 16 fittings,
    // so writeSheet gives it two pages while the fittings exactly fill one page's 16 slots.
    addSliding(w, 1800, 1400, "TL90-", kInsulated, false);
    addSliding(w, 1800, 1400, "TL90-", kInsulated, false);
    addCasement(w, 1800, 1400, 1, kInsulated);
    w.profiles << Profile{QStringLiteral("转角立柱"), "ZJ-90", 1800, 1, QStringLiteral("90°")}
               << Profile{QStringLiteral("横梃"), "TL90-08", 3600, 1, QStringLiteral("90°")}
               << Profile{QStringLiteral("亮子框"), "TL90-09", 1780, 2, QStringLiteral("45°")}
               << Profile{QStringLiteral("亮子框"), "TL90-09", 380, 4, QStringLiteral("45°")}
               << Profile{QStringLiteral("亮子压线"), "TL90-10", 1700, 4, QStringLiteral("45°")}
               << Profile{QStringLiteral("亮子压线"), "TL90-10", 300, 4, QStringLiteral("45°")}
               << Profile{QStringLiteral("拼接料"), "PJ-01", 1400, 2, QStringLiteral("90°")}
               << Profile{QStringLiteral("扣板"), "KB-01", 1800, 2, QStringLiteral("90°")};
    w.profiles << Profile{QStringLiteral("亮子中梃"), "TL90-11", 380, 4, QStringLiteral("90°")}
               << Profile{QStringLiteral("附框"), "FK-30", 3600, 2, QStringLiteral("45°")}
               << Profile{QStringLiteral("附框"), "FK-30", 1800, 2, QStringLiteral("45°")}
               << Profile{QStringLiteral("披水条"), "PS-01", 3600, 1, QStringLiteral("90°")};
    // Ten transom panes whose widths run from 420 to 510 in steps of 10.
    for (int i = 0; i < 10; ++i)
        w.panes << Pane{420 + 10 * i, 290, 1, kInsulated};
    w.fittings << Fitting{QStringLiteral("转角连接件"), "ZJL-01", QStringLiteral("套"), 2, QStringLiteral("镀锌")}
               << Fitting{QStringLiteral("膨胀螺栓"), "M8*80", QStringLiteral("个"), 16, QString()}
               << Fitting{QStringLiteral("发泡胶"), "750ml", QStringLiteral("支"), 2, QString()}
               << Fitting{QStringLiteral("耐候胶"), "SS-300", QStringLiteral("支"), 3, QStringLiteral("中性")};
    list << w;
    w = makeWindow("C2115", QStringLiteral("TC3 主卧推拉窗"), kSliding, QStringLiteral("白色"), 12, 2100, 1500, 8);
    addSliding(w, 2100, 1500, "TL90-", kInsulated, false);
    list << w;
    return list;
}

QList<Window> buildingTwo()
{
    QList<Window> list;
    Window w = makeWindow("C1515", QStringLiteral("TC1 卧室推拉窗"), kSliding, QStringLiteral("香槟色"), 16, 1500, 1500, 11);
    addSliding(w, 1500, 1500, "TL90-", kInsulated, false);
    list << w;
    w = makeWindow("C1518", QStringLiteral("PC4 书房平开窗"), kCasement, QStringLiteral("香槟色"), 8, 1500, 1800, 12);
    addCasement(w, 1500, 1800, 2, kInsulated);
    list << w;
    // A shop front of the ground floor: a sliding door between fixed lights.
    w = makeWindow("M4827", QStringLiteral("TM2 底商门联窗"), kDoor, QStringLiteral("香槟色"), 4, 4800, 2700, 13);
    // The shop front ends with 28 profiles, 14 panes and 7 fittings, so the panes alone push it
    // onto a second page.
    addSliding(w, 2400, 2400, "TM70-", kTempered, true);
    w.profiles << Profile{QStringLiteral("外框"), "TM70-11", 4800, 2, QStringLiteral("45°")}
               << Profile{QStringLiteral("外框"), "TM70-11", 2700, 2, QStringLiteral("45°")}
               << Profile{QStringLiteral("竖梃"), "TM70-12", 2610, 3, QStringLiteral("90°")}
               << Profile{QStringLiteral("横梃"), "TM70-13", 1160, 4, QStringLiteral("90°")}
               << Profile{QStringLiteral("横梃"), "TM70-13", 2370, 1, QStringLiteral("90°")};
    for (int i = 0; i < 8; ++i)
        w.profiles << Profile{QStringLiteral("压线"), "TM70-15", 1100 - 20 * i, 4, QStringLiteral("45°")}
                   << Profile{QStringLiteral("压线"), "TM70-15", 1200 - 30 * i, 4, QStringLiteral("45°")};
    // Widths fall from 1080 to 840 in steps of 20, and the heights cycle through 1180, 1150 and
    // 1120.
    for (int i = 0; i < 13; ++i)
        w.panes << Pane{1080 - 20 * i, 1180 - 30 * (i % 3), 1, kTempered};
    w.fittings << Fitting{QStringLiteral("地弹簧"), "DH-100", QStringLiteral("套"), 2, QStringLiteral("双向")}
               << Fitting{QStringLiteral("拉手"), "LS-600", QStringLiteral("对"), 1, QStringLiteral("不锈钢")}
               << Fitting{QStringLiteral("膨胀螺栓"), "M10*100", QStringLiteral("个"), 24, QString()};
    list << w;
    // Built by hand without a helper, with a single entry in each item list.
    w = makeWindow("C0606", QStringLiteral("GC1 楼梯间固定窗"), kCasement, QStringLiteral("香槟色"), 10, 600, 600, 14);
    w.profiles << Profile{QStringLiteral("外框"), "PK50-01", 600, 4, QStringLiteral("45°")}
               << Profile{QStringLiteral("压线"), "PK50-05", 510, 4, QStringLiteral("45°")};
    w.panes << Pane{500, 500, 1, kClear};
    w.fittings << Fitting{QStringLiteral("玻璃垫块"), "DK-3", QStringLiteral("个"), 4, QString()};
    list << w;
    return list;
}

// Fills a rectangle's cells with thin borders all round and inside.
void grid(Worksheet *s, int top, int left, int bottom, int right)
{
    Range r = s->range(s->cells(top, left), s->cells(bottom, right));
    // The inside edges are skipped when the range is a single column or row, since there is no
    // inside line to draw there.
    for (int edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight, xlInsideVertical, xlInsideHorizontal}) {
        if ((edge == xlInsideVertical && left == right) || (edge == xlInsideHorizontal && top == bottom))
            continue;
        Border b = r.borders(edge);
        b.setLineStyle(xlContinuous);
        b.setWeight(xlThin);
    }
}

// Sets only the four outer edges at the given weight, so inside lines drawn earlier by grid stay
// as they were.
void outline(Worksheet *s, int top, int left, int bottom, int right, int weight)
{
    Range r = s->range(s->cells(top, left), s->cells(bottom, right));
    for (int edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight}) {
        Border b = r.borders(edge);
        b.setLineStyle(xlContinuous);
        b.setWeight(weight);
    }
}

// A fill of 0 leaves the interior alone; any other value is applied as a colour index.
void label(Worksheet *s, int row, int col, const QString &text, bool bold = false, int fill = 0)
{
    Range c = s->cells(row, col);
    c.setValue(text);
    if (bold)
        c.font().setBold(true);
    if (fill)
        c.interior().setColorIndex(fill);
}

void mergeCentred(Worksheet *s, int top, int left, int bottom, int right)
{
    Range r = s->range(s->cells(top, left), s->cells(bottom, right));
    r.setMergeCells(true);
    r.setHorizontalAlignment(xlCenter);
    r.setVerticalAlignment(xlCenter);
}

// Whole amounts print without a decimal: countRow 2 with 2.0 gives "=$I$2*2", and with 8.8 gives
// "=$I$2*8.8"; the absolute reference ties every item to the one count cell.
QString quantityFormula(int countRow, double perWindow)
{
    const QString per = perWindow == std::floor(perWindow) ? QString::number(int(perWindow)) : QString::number(perWindow);
    return QStringLiteral("=$I$%1*%2").arg(countRow).arg(per);
}

// One page with top row `top` of window w; items from the given offsets.
void writePage(Worksheet *s, int top, const Window &w, int firstTop, int profileFrom, int paneFrom, int fittingFrom)
{
    // Page rows are 1-based, so pageRow 1 is sheet row top; a page starting at 35 has its row 3 at
    // 37.
    auto row = [top](int pageRow) { return top + pageRow - 1; };
    // The count lives in column I, row 2 of the window's first page, whichever page is being
    // written.
    const int countRow = firstTop + 1;

    // Row heights of the page: a taller first row for the marker's larger font.
    s->cells(row(1), 1).setRowHeight(21);
    s->range(s->cells(row(2), 1), s->cells(row(34), 1)).setRowHeight(15);

    // Header: marker, elevation, series; window number, count, colour, size; areas beside the page.
    label(s, row(1), 1, QStringLiteral("门窗立面"), true);
    s->cells(row(1), 1).font().setSize(14);
    label(s, row(1), 3, w.elevation, true);
    label(s, row(1), 5, QStringLiteral("系列"));
    label(s, row(1), 6, w.series);
    label(s, row(1), 7, QStringLiteral("窗号"), true, 15);
    label(s, row(1), 9, QStringLiteral("数量"), true, 15);
    label(s, row(1), 10, QStringLiteral("颜色"), true, 15);
    label(s, row(1), 12, QStringLiteral("洞口尺寸"), true, 15);
    label(s, row(2), 7, w.number, true);
    // Only the first page holds the typed count, and later pages show it through a formula, so
    // changing that one cell updates every page and every quantity.
    if (top == firstTop)
        s->cells(row(2), 9).setValue(w.count);
    else
        s->cells(row(2), 9).setFormula(QStringLiteral("=$I$%1").arg(countRow));
    s->cells(row(2), 9).font().setColorIndex(3);
    label(s, row(2), 10, w.colour);
    label(s, row(2), 12, QStringLiteral("%1*%2").arg(w.width).arg(w.height));
    // The areas of the whole list, every window of it: the opening and the
    // frame (10 mm less all round) times the window count, in step with I2.
    auto metres = [](int mm) { return QString::number(mm / 1000.0); };
    // An opening of 1500 × 1500 with countRow 2 gives "=ROUND(1.5*1.5*$I$2,2)", and the frame area
    // uses 1480 × 1480.
    auto listArea = [&](int width, int height) {
        return QStringLiteral("=ROUND(%1*%2*$I$%3,2)").arg(metres(width), metres(height)).arg(countRow);
    };
    s->cells(row(1), 19).setValue(QStringLiteral("洞口面积"));
    s->cells(row(1), 20).setValue(QStringLiteral("铝框面积"));
    s->cells(row(2), 19).setFormula(listArea(w.width, w.height));
    s->cells(row(2), 20).setFormula(listArea(w.width - 20, w.height - 20));
    grid(s, row(1), 7, row(2), 12);

    // Profiles N..R, rows 3..34 (headings in row 2).
    const QStringList profileHeads = {QStringLiteral("型材名称"), QStringLiteral("代号"), QStringLiteral("长度"),
                                      QStringLiteral("数量"), QStringLiteral("角度")};
    for (int i = 0; i < 5; ++i)
        label(s, row(2), 14 + i, profileHeads[i], true, 34);
    // At most 32 profiles fit on a page, in rows 3 to 34, starting at profileFrom; the next page
    // takes the rest.
    for (int i = 0; i < 32 && profileFrom + i < w.profiles.size(); ++i) {
        const Profile &p = w.profiles[profileFrom + i];
        s->cells(row(3 + i), 14).setValue(p.name);
        s->cells(row(3 + i), 15).setValue(p.code);
        s->cells(row(3 + i), 16).setValue(p.length);
        s->cells(row(3 + i), 17).setFormula(quantityFormula(countRow, p.perWindow));
        s->cells(row(3 + i), 18).setValue(p.angle);
    }
    grid(s, row(2), 14, row(34), 18);

    // Glass H..K, rows 5..16 (title and headings in rows 3 and 4).
    label(s, row(3), 8, QStringLiteral("玻璃"), true, 34);
    mergeCentred(s, row(3), 8, row(3), 11);
    const QStringList glassHeads = {QStringLiteral("宽"), QStringLiteral("高"), QStringLiteral("数量"), QStringLiteral("玻璃名称")};
    for (int i = 0; i < 4; ++i)
        label(s, row(4), 8 + i, glassHeads[i], true, 34);
    // Twelve panes fit on a page, in rows 5 to 16, starting at paneFrom.
    for (int i = 0; i < 12 && paneFrom + i < w.panes.size(); ++i) {
        const Pane &p = w.panes[paneFrom + i];
        s->cells(row(5 + i), 8).setValue(p.width);
        s->cells(row(5 + i), 9).setValue(p.height);
        s->cells(row(5 + i), 10).setFormula(quantityFormula(countRow, p.perWindow));
        s->cells(row(5 + i), 11).setValue(p.name);
    }
    grid(s, row(3), 8, row(16), 11);

    // Elevation area A2:F16 (the drawing goes there).
    outline(s, row(2), 1, row(16), 6, xlThin);

    // Technical requirements A17:F21.
    label(s, row(17), 1, QStringLiteral("技术要求:"), true);
    for (int i = 0; i < 4; ++i)
        s->cells(row(18 + i), 1).setValue(w.requirements.value(i));
    outline(s, row(17), 1, row(21), 6, xlThin);

    // Hardware: slots 0..7 in B..F, 8..15 in H..L, rows 24..31 (headings in 22 and 23).
    label(s, row(22), 2, QStringLiteral("五金配件"), true, 34);
    mergeCentred(s, row(22), 2, row(22), 12);
    const QStringList fitHeads = {QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                                  QStringLiteral("数量"), QStringLiteral("要求")};
    for (int block = 0; block < 2; ++block)
        for (int i = 0; i < 5; ++i)
            label(s, row(23), 2 + 6 * block + i, fitHeads[i], true, 34);
    for (int slot = 0; slot < 16 && fittingFrom + slot < w.fittings.size(); ++slot) {
        const Fitting &f = w.fittings[fittingFrom + slot];
        // Slots 0 to 7 start in column B and slots 8 to 15 in column H, on rows 24 to 31; slot 9
        // lands on page row 25 in column H.
        const int r = row(24 + slot % 8);
        const int c = slot < 8 ? 2 : 8;
        s->cells(r, c).setValue(f.name);
        s->cells(r, c + 1).setValue(f.code);
        s->cells(r, c + 2).setValue(f.unit);
        s->cells(r, c + 3).setFormula(quantityFormula(countRow, f.perWindow));
        s->cells(r, c + 4).setValue(f.requirement);
    }
    grid(s, row(22), 2, row(31), 6);
    grid(s, row(22), 8, row(31), 12);

    // Title block A32:L34.
    label(s, row(32), 1, QStringLiteral("工程名称"));
    label(s, row(32), 3, kProject);
    label(s, row(32), 6, QStringLiteral("窗号"));
    label(s, row(32), 7, w.number);
    label(s, row(33), 1, QStringLiteral("设计"));
    label(s, row(33), 3, QStringLiteral("王工"));
    label(s, row(33), 6, QStringLiteral("图号"));
    label(s, row(33), 7, w.drawing);
    label(s, row(34), 1, QStringLiteral("审核"));
    label(s, row(34), 3, QStringLiteral("李工"));
    label(s, row(34), 6, QStringLiteral("日期"));
    label(s, row(34), 7, QStringLiteral("2026-03-18"));
    grid(s, row(32), 1, row(34), 12);

    // The medium frame around A to R is drawn last, so its outer edges are not overwritten by the
    // thin borders set above.
    outline(s, row(1), 1, row(34), 18, xlMedium);
}

// Writes the cutting lists of one building on a sheet, one after the other.
void writeSheet(Worksheet *s, const QList<Window> &windows)
{
    // Widths for columns A to T: the narrow column M separates the page from the profile table in
    // N to R, and S and T hold the areas.
    const QList<double> widths = {6, 9, 7, 5, 6, 9, 9, 7, 7, 6, 14, 10, 2, 10, 10, 7, 6, 6, 9, 9};
    for (int c = 0; c < widths.size(); ++c)
        s->cells(1, c + 1).setColumnWidth(widths[c]);
    int top = 1;
    for (const Window &w : windows) {
        // Each list's size is divided, rounding up, by its per-page capacity of 32, 12 or 16, with
        // at least one page: the corner window's 35 profiles need two.
        const int pages = std::max({int(w.profiles.size() + 31) / 32, int(w.panes.size() + 11) / 12,
                                    int(w.fittings.size() + 15) / 16, 1});
        const int firstTop = top;
        for (int p = 0; p < pages; ++p) {
            // The offsets grow by one page's capacity per page, and firstTop stays fixed so later
            // pages point at the first page's count.
            writePage(s, top, w, firstTop, 32 * p, 12 * p, 16 * p);
            top += 34;
        }
    }
}

} // namespace

namespace fx::samples {

void buildSampleJob(Workbook *book)
{
    // The workbook must already have at least two sheets.
    Worksheet *one = book->sheet(1);
    Worksheet *two = book->sheet(2);
    one->setName(QStringLiteral("1#楼"));
    two->setName(QStringLiteral("2#楼"));
    const bool alerts = book->application()->displayAlerts();
    // Alerts are off only while the surplus sheets from the third onward are deleted, and the
    // caller's setting is restored afterwards.
    book->application()->setDisplayAlerts(false);
    while (book->sheetsCount() > 2)
        book->sheet(3)->deleteSheet();
    book->application()->setDisplayAlerts(alerts);
    writeSheet(one, buildingOne());
    writeSheet(two, buildingTwo());
    // Leaves the first building's sheet shown with A1 selected.
    one->activate();
    one->range(QStringLiteral("A1")).select();
}

} // namespace fx::samples
