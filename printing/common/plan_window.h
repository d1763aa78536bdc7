#pragma once
// The one window of Barprint and Plateprint (MainForm): a picture box Pi1
// that hosts the print-preview component, and the file menu that opens a
// plan, hands it to the document program, saves a copy, prints and exits.
// The programs differ in caption, file kind, document program and layout
// (mainFormConfig() of Barprint and of Plateprint).
#include "common/scratch.h"
#include "platform/preview/preview.h"

#include <QMainWindow>

#include <functional>

class QAction;

namespace printing {

struct PlanWindowConfig {
    QString caption;          // "线材优化打印"
    QString filter;           // "线材优化报告 (*.xxt)"
    QString extension;        // "xxt"
    QString reportName;       // "线材优化报告": the PDF name of the optimiser's own report
    QString documentProgram;  // "Bardoc": started by 文件输出 from the program folder
    QStringList menuOrder;    // names of the file menu's entries, separators a, a1, a2 included
    QString aboutName;        // object name of the 关于 entry
    bool fixedSize = false;   // no resizing, no maximise button, centred on the screen
    // OpenFile's layout: replaces the pages with the plan at path; may set
    // the window's plan file.
    std::function<void(fx::preview::Document &, const QString &path, QString &planFile)> layout;
};

class PlanWindow : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: where 打开 and 另存为 start and the document program
    // lies; empty means the program's own folder.
    PlanWindow(const PlanWindowConfig &config, const QString &programFolder, QWidget *parent = nullptr);
    ~PlanWindow() override;

    // The start: the command line through the command-line rule; an existing
    // file is opened; 另存为, 打印 and 文件输出 are enabled whenever a path
    // remained, found or not.
    void load(const QString &commandLine);

    // OpenFile: lays the plan out on the preview and shows it.
    void openFile(const QString &path);

    QString planFile() const { return m_planFile; }
    fx::preview::Preview &preview() { return *m_preview; }
    QAction *action(const QString &name) const;
    QString programFolder() const { return m_folder; }

    // What the first showing does on the screen's free area: a window taller
    // or wider than free is made smaller to fit it (the preview scrolls its
    // pages; a fixed-size window keeps a fixed, smaller size) and is moved
    // onto it.
    void placeWithin(const QRect &free);

private:
    // Makes the window smaller by `by` (a fixed-size window keeps a fixed size).
    void shrinkBy(const QSize &by);
    void enableFileEntries(bool on);
    void onOpen();
    void onSave();
    void onOutFile();

    PlanWindowConfig m_config;
    QString m_folder;
    QString m_planFile;
    QString m_shownFile; // the path of the plan shown, held by m_planHold
    fx::ScratchFileHold m_planHold;
    QWidget *m_pi1 = nullptr;
    std::unique_ptr<fx::preview::Preview> m_preview;
};

} // namespace printing
