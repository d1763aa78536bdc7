#pragma once
// Application: the spreadsheet application object, the one the add-ins keep
// as MyApp. It owns the open workbooks and the active state; Wait and
// InputBox go through fx::ui(), so tests script them with ScriptedUi.
//
//   fx::excel::Application app;
//   Workbook *book = app.workbooks()->add();
//   app.setScreenUpdating(false);
//   Range sel = app.selectionRange();               // null when the selection is not a range
//   QVariant picked = app.inputBox("请选择区域", "系统提示", "", 8); // a Range, or false on cancel
//   double blanks = app.worksheetFunction().countBlank(sel);
//
// Passed late-bound as QVariant::fromValue<QObject *>(&app); qobject_cast
// brings it back.
#include "platform/excel/command_bars.h"
#include "platform/excel/workbook.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

namespace fx::excel {

class Application;

// Application.WorksheetFunction
class WorksheetFunction {
public:
    explicit WorksheetFunction(Application *app) : m_app(app) {}
    double countBlank(const Range &range) const;
    double sum(const Range &range) const;
    double countA(const Range &range) const;
private:
    Application *m_app;
};

// What Range.Copy marked: the cells are read when they are pasted.
struct ClipboardCells {
    QPointer<Worksheet> source;
    Area area;
};

class Shape;
class PrintTarget;

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    Workbooks *workbooks() const { return m_workbooks; }
    Workbook *activeWorkbook() const;             // nullptr when none is open
    Worksheet *activeSheet() const;
    Range activeCell() const;
    // The selection: a Range in a QVariant (or, later, a shape), invalid when nothing is open.
    QVariant selection() const;
    Range selectionRange() const;

    bool screenUpdating() const { return m_screenUpdating; }
    void setScreenUpdating(bool on) { m_screenUpdating = on; }
    bool displayAlerts() const { return m_displayAlerts; }
    void setDisplayAlerts(bool on) { m_displayAlerts = on; }
    // CutCopyMode: true while the clipboard holds copied cells; setting false clears it.
    QVariant cutCopyMode() const { return m_clipboard.source.isNull() ? QVariant(false) : QVariant(1); }
    void setCutCopyMode(const QVariant &mode);
    // Application.Visible: whether the application's window is shown (one made through
    // the ProgID starts hidden).
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &c) { m_caption = c; }
    QString name() const { return QStringLiteral("Microsoft Excel"); }

    // Wait until the given time of day (QTime / QDateTime) or for the given seconds (a number).
    bool wait(const QVariant &untilOrSeconds);
    // InputBox: type 1 number, 2 text, 8 a range picked by the user (a Range in the QVariant);
    // false (bool) when cancelled; default as the object model (text).
    QVariant inputBox(const QString &prompt, const QString &title = QString(),
                      const QString &defaultText = QString(), int type = 2);
    WorksheetFunction worksheetFunction() { return WorksheetFunction(this); }
    // Dialogs(xlDialogSaveAs).Show for a workbook: asks for the file (starting
    // at the workbook's own name), then whether to replace another file that
    // is there (one another program holds is refused first, see
    // Workbook::refuseHeldSaveTarget), and saves the workbook to it. False when the user cancelled;
    // a failing save raises VbError.
    bool dialogSaveAs(Workbook *book);
    // The user's Save of a workbook (the shell's File ▸ Save, the save a
    // command offers first): one never saved asks where it goes; a read-only
    // one (opened so, or its file found read-only by this save) is said to be
    // read-only and asks a new name through dialogSaveAs, as a spreadsheet
    // program does; any other is saved in place. False when the user
    // cancelled; a failing save raises VbError.
    bool userSave(Workbook *book);
    Range unionOf(const Range &a, const Range &b) const;
    Range intersect(const Range &a, const Range &b) const;
    Range range(const QString &address) const;   // on the active sheet ("Sheet1!A1" names another)
    void calculate();

    // The menu bar and toolbars (command_bars.h).
    CommandBars *commandBars() const { return m_commandBars; }
    Toolbars toolbars() const { return Toolbars(m_commandBars); }
    // Application.Run: runs a macro by name through the runner the host
    // installed (the shell's macro table); VbError 1004 when there is none.
    void run(const QString &macro);
    void setMacroRunner(std::function<void(const QString &)> runner) { m_macroRunner = std::move(runner); }

    // The printer print jobs go to: the system's current printer unless another is set.
    PrintTarget *printTarget();
    void setPrintTarget(std::shared_ptr<PrintTarget> target) { m_printTarget = std::move(target); }
    // Where the print preview's Save As PDF starts: the suite's output folder
    // as the host's settings name it now (empty: the workbook's own folder).
    QString outputFolder() const { return m_outputFolder ? m_outputFolder() : QString(); }
    void setOutputFolder(std::function<QString()> folder) { m_outputFolder = std::move(folder); }
    // ActiveWindow.SelectedSheets.PrintOut: the selected sheet of the active
    // workbook (one sheet is selected at a time). Returns the pages sent.
    int printSelectedSheets(int copies = 1, bool collate = true, bool preview = false);

    // ---- engine internals ----
    ClipboardCells &clipboard() { return m_clipboard; }
    // A picture or shape copied with Shape.Copy (a detached copy); cleared when cells are copied.
    std::shared_ptr<Shape> clipboardShape() const { return m_clipboardShape; }
    void setClipboardShape(std::shared_ptr<Shape> shape) { m_clipboardShape = std::move(shape); }
    // After the engine put its own copy on the desktop clipboard; a later copy
    // in another program replaces it (clipboardReplacedOutside).
    void noteOwnClipboard();
    bool clipboardReplacedOutside() const;
    void setActiveWorkbook(Workbook *book);
    void workbookClosed(Workbook *book);

private:
    Workbooks *m_workbooks;
    CommandBars *m_commandBars;
    std::function<void(const QString &)> m_macroRunner;
    QPointer<Workbook> m_active;
    bool m_screenUpdating = true;
    bool m_displayAlerts = true;
    bool m_visible = true;
    QString m_caption = QStringLiteral("Microsoft Excel");
    ClipboardCells m_clipboard;
    std::shared_ptr<Shape> m_clipboardShape;
    std::shared_ptr<PrintTarget> m_printTarget;
    std::function<QString()> m_outputFolder;
    quint64 m_ownClipboardSerial = 0;
};

// Registers the ProgID "Excel.Application" with the in-process class registry
// (fx::com::createObject then gives a new, invisible Application).
void registerComClass();

} // namespace fx::excel
