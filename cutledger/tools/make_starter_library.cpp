// Adds the starter templates to a new install's template library: a few
// cutting lists of the sample job, each stored as the template export stores
// one (the rows of all its pages as a workbook, an elevation picture as a
// bitmap, series, name and description). The pick lists come with the
// library's SQL text.
//
//   cutledger_mklibrary LIBRARY_FILE SCRATCH_FOLDER
#include "cutledger/modules/template_library.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"
#include "samples/sample_job.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

using namespace fx::excel;
namespace pages = fenwright::pages;

// The window numbers taken from the sample job's first building: a sliding
// window, a casement, a sliding door and the corner window of two pages.
const char *const kWindows[] = {"C1515", "C0915", "M2124", "ZC3618"};

QString trimmedText(Worksheet *s, int row, int column) { return s->cells(row, column).text().trimmed(); }

// The first and last row of the list of a window number on the sheet.
bool findList(Worksheet *s, const QString &number, int &first, int &last)
{
    first = 0;
    for (int top = 1; trimmedText(s, top, pages::colA) == QStringLiteral("门窗立面"); top += pages::kPageRows) {
        const bool mine = trimmedText(s, top + 1, pages::colG) == number;
        if (mine && !first)
            first = top;
        if (!mine && first) {
            last = top - 1;
            return true;
        }
        if (mine)
            last = top + pages::kPageRows - 1;
    }
    return first > 0;
}

// A simple elevation: the frame, its sashes and glass, drawn by kind.
QByteArray elevation(const QString &number, const QString &series, int width, int height)
{
    const double scale = 260.0 / std::max(width, height);
    const int w = int(width * scale), h = int(height * scale);
    QImage image(w + 40, h + 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect frame(20, 20, w, h);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(215, 235, 245));
    p.drawRect(frame);
    p.setPen(QPen(Qt::black, 1.5));
    const bool sliding = series.contains(QStringLiteral("推拉"));
    const int parts = number.startsWith(QLatin1String("ZC")) ? 4 : (sliding ? 2 : 1);
    for (int i = 1; i < parts; ++i)
        p.drawLine(frame.left() + frame.width() * i / parts, frame.top(), frame.left() + frame.width() * i / parts,
                   frame.bottom());
    for (int i = 0; i < parts; ++i) {
        const QRect sash(frame.left() + frame.width() * i / parts + 6, frame.top() + 6, frame.width() / parts - 12,
                         frame.height() - 12);
        p.drawRect(sash);
        if (sliding) {   // an arrow along the sash's direction of travel
            const int y = sash.center().y();
            const int dir = i % 2 ? -1 : 1;
            p.drawLine(sash.center().x() - dir * sash.width() / 4, y, sash.center().x() + dir * sash.width() / 4, y);
            p.drawLine(sash.center().x() + dir * sash.width() / 4, y, sash.center().x() + dir * (sash.width() / 4 - 8), y - 6);
            p.drawLine(sash.center().x() + dir * sash.width() / 4, y, sash.center().x() + dir * (sash.width() / 4 - 8), y + 6);
        } else {         // the opening triangle of a side-hung sash
            p.setPen(QPen(Qt::black, 1, Qt::DashLine));
            p.drawLine(sash.topRight(), QPoint(sash.left(), sash.center().y()));
            p.drawLine(sash.bottomRight(), QPoint(sash.left(), sash.center().y()));
            p.setPen(QPen(Qt::black, 1.5));
        }
    }
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "BMP");
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: cutledger_mklibrary LIBRARY_FILE SCRATCH_FOLDER\n");
        return 2;
    }
    try {
        QDir().mkpath(args.at(2));
        const QFileInfo file(args.at(1));
        if (file.fileName() != QLatin1String("xltDb.mdb")) {
            std::fprintf(stderr, "cutledger_mklibrary: the library file is xltDb.mdb\n");
            return 2;
        }
        cutledger::TemplateLibrary lib = cutledger::TemplateLibrary::openFolder(file.absolutePath());
        fx::db::Transaction tx(lib.connection());
        lib.connection().execute(QStringLiteral("DELETE FROM data"));
        for (const char *windowNumber : kWindows) {
            const QString number = QString::fromLatin1(windowNumber);
            // Each template from a fresh copy of the job: the rows around the
            // list are deleted, so that its formulas point into the list.
            Application excel;
            Workbook *book = excel.workbooks()->add();
            fx::samples::buildSampleJob(book);
            Worksheet *s = book->sheet(1);
            int first = 0, last = 0;
            if (!findList(s, number, first, last)) {
                std::fprintf(stderr, "cutledger_mklibrary: no list %s in the sample job\n", windowNumber);
                return 1;
            }
            const QString series = trimmedText(s, first, pages::colF);
            const QString name = number + QLatin1Char(' ') + trimmedText(s, first, pages::colC);
            const QStringList size = trimmedText(s, first + 1, pages::colL).split(QLatin1Char('*'));
            const int width = size.value(0).toInt(), height = size.value(1).toInt();
            const QString description = QStringLiteral("样板工程%1,洞口%2×%3,%4页")
                                            .arg(number).arg(width).arg(height)
                                            .arg((last - first + 1) / pages::kPageRows);
            s->range(QStringLiteral("%1:%2").arg(last + 1).arg(last + 2000)).deleteCells();
            if (first > 1)
                s->range(QStringLiteral("1:%1").arg(first - 1)).deleteCells();
            excel.setDisplayAlerts(false);
            book->sheet(2)->deleteSheet();
            const QString path = args.at(2) + QStringLiteral("/%1.xls").arg(number);
            book->saveAs(path);
            book->close(false);
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            lib.add({0, series, name, elevation(number, series, width, height), f.readAll(), description});
            f.close();
            QFile::remove(path);
        }
        tx.commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cutledger_mklibrary: %s\n", e.what());
        return 1;
    }
    return 0;
}
