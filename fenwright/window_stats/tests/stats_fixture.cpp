/*
 * Implements the statistics test fixture. SetUp installs the recording UI, creates a temporary
 * install folder holding a writable copy of the shipped settings file plus an output folder, and
 * points the shared state at the fixture's application and folder. TearDown clears that shared
 * state and the UI again. Tests seed settings with setSetting, script the filter answer and call
 * run, then read the output sheet back through rows and column, which drop trailing empty cells
 * and rows.
 */
#include "stats_fixture.h"

#include "common/ini.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"

#include <QDir>
#include <QFile>

namespace statstest {

using namespace fx::excel;
using namespace fenwright::pages;

fx::InputResult RecordingUi::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    // Recording the offered default before delegating lets a test check what the box proposed,
    // whatever answer was scripted.
    defaults << defaultText;
    return ScriptedUi::inputBox(prompt, title, defaultText);
}

void StatsTest::SetUp()
{
    wbtest::ensureApp();
    fx::setUi(&ui);
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    tmp = std::make_unique<QTemporaryDir>(QStringLiteral(FX_TEST_TMP "/winstats-XXXXXX"));
    pt = tmp->path();
    const QString ini = fenwright::settingsPath(pt);
    if (!QFile::copy(fenwright::settingsPath(QStringLiteral(FX_INSTALL_DIR)), ini))
        ADD_FAILURE() << "no shipped sysInfo.ini in " FX_INSTALL_DIR;
    // Owner read and write are set so that setSetting can write to the copy, whatever permissions
    // it came with.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir().mkpath(folder());
    fenwright::SharedState &s = fenwright::state();
    s.MyApp = QVariant::fromValue<QObject *>(&app);
    s.pt = pt;
    s.errors.clear();
}

void StatsTest::TearDown()
{
    fenwright::SharedState &s = fenwright::state();
    s.MyApp = QVariant();
    s.pt.clear();
    s.errors.clear();
    fx::setUi(nullptr);
}

Workbook *StatsTest::newBook()
{
    Workbook *book = app.workbooks()->add();
    book->activate();
    book->sheet(1)->select();
    return book;
}

void StatsTest::setSetting(const QString &key, const QString &value)
{
    fx::WriteIni(fenwright::settingsPath(pt), QStringLiteral("Option3"), key, value);
}

Worksheet *StatsTest::run(const Job &job, qint16 scope, const QString &answer, const QString &fileName,
                          const QString &sheetName)
{
    // A null answer scripts Cancel, while an empty non-null text is typed as an answer; either one
    // gives an empty filter, so the job ends before adding a workbook.
    if (answer.isNull())
        ui.answerCancel();
    else
        ui.answer(answer);
    job(scope, folder());
    Workbook *book = app.workbooks()->find(fileName);
    return book ? book->findSheet(sheetName) : nullptr;
}

void StatsTest::discard(const QString &fileName)
{
    if (Workbook *book = app.workbooks()->find(fileName))
        book->close(false);
    QFile::remove(folder() + QStringLiteral("/") + fileName);
}

QList<QStringList> StatsTest::rows(Worksheet &out)
{
    QList<QStringList> all;
    // Only rows 1 to 200 and columns 1 to 8 are read, so output written beyond that range is
    // invisible to the tests.
    for (int r = 1; r <= 200; ++r) {
        QStringList row;
        for (int c = 1; c <= 8; ++c)
            row << valueText(out.cellValue(r, c));
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        all << row;
    }
    while (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

QStringList StatsTest::column(Worksheet &out, int c)
{
    QStringList values;
    // mid(1) skips the header row, and value(c - 1) yields an empty text where a row was trimmed
    // shorter than column c.
    for (const QStringList &r : rows(out).mid(1))
        values << r.value(c - 1);
    return values;
}

int StatsTest::fontColour(Worksheet &sheet, int row, int column)
{
    return sheet.cells(row, column).font().colorIndex().toInt();
}

QStringList StatsTest::inputBoxes() const
{
    QStringList out;
    for (const QString &line : ui.transcript())
        if (line.startsWith(QStringLiteral("inputbox")))
            out << line;
    return out;
}

} // namespace statstest
