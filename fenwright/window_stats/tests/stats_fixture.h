#pragma once
// Fixture of the per-window statistics tests: cutting-list pages built in code
// (the workbook tools' page fixture), an install folder with a fresh
// sysInfo.ini and an output folder, the scripted UI, and the shared state
// pointing at them.
#include "fenwright/workbook_tools/tests/page_fixture.h"

#include <QStringList>
#include <functional>

namespace statstest {

using wbtest::GlassRow;
using wbtest::HardwareRow;
using wbtest::Page;
using wbtest::ProfileRow;
using wbtest::writePages;

// The scripted UI, also keeping the default answer each input box offered.
class RecordingUi : public fx::ScriptedUi {
public:
    fx::InputResult inputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
    QStringList defaults;
};

using Job = std::function<void(qint16 scope, const QString &folder)>;

class StatsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new workbook of the application, made active, with its first sheet selected.
    fx::excel::Workbook *newBook();
    void setSetting(const QString &key, const QString &value);   // section Option3
    QString folder() const { return pt + QStringLiteral("/输出"); }

    // Answers the filter box with answer (a null text cancels), runs the job
    // and returns the statistics sheet of the output workbook (null when none).
    fx::excel::Worksheet *run(const Job &job, qint16 scope, const QString &answer, const QString &fileName,
                              const QString &sheetName);
    // Closes the output workbook and removes its file, as the control panel would before the next run.
    void discard(const QString &fileName);

    // The output sheet's rows from 1 to its last filled row, each as texts up
    // to its last filled column.
    static QList<QStringList> rows(fx::excel::Worksheet &out);
    // Column c of the rows below the header, as texts.
    static QStringList column(fx::excel::Worksheet &out, int c);
    static int fontColour(fx::excel::Worksheet &sheet, int row, int column);
    QStringList inputBoxes() const;   // transcript lines of input boxes

    RecordingUi ui;
    fx::excel::Application app;
    std::unique_ptr<QTemporaryDir> tmp;
    QString pt;
};

} // namespace statstest
