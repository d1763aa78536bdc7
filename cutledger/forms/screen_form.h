#pragma once
// screenForm, "屏幕菜单": the screen-menu panel docked at the left edge of the
// workbook window. Each load creates the command bar "xlsExplorer" (not
// temporary), docks it at the left, and has the bar host the panel, which fills
// the bar's strip beside the sheets. Three tabs:
//   "图库"     the template library as a tree of series and templates; a
//              template's picture and description, and its insertion at the
//              active row;
//   "料单浏览" workbook → sheet → cutting list, the list's elevation picture,
//              and selecting, copying or deleting the list;
//   "材料名细" the materials of the price table of the page section that holds
//              the active cell, written into the active row.
// Under the tabs: "刷 新" (material refresh), "确 定" (insert on the template
// or material tab) and "关 闭" (deletes the bar and unloads the panel).
//
// The panel reads the module-wide Myapp and pt at every action, so it follows
// the application, the active workbook, sheet and cell of the moment.
//
// Tree nodes carry their record (the texts of their levels), so what a node
// stands for never depends on splitting a path at a separator. The workbook
// and sheet lists of the list browser hold the workbooks and sheets
// themselves: one closed under the panel empties the lists.
#include "platform/excel/command_bars.h"

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>
#include <memory>

namespace fx::excel {
class CommandBar;
class Workbook;
class Worksheet;
} // namespace fx::excel

namespace cutledger {

// The page section of a worksheet cell for the material tab: "0" profiles
// (page rows 3-34, columns N-R), "1" glass (page rows 5-16, column K), "2"
// hardware (page rows 24-31, columns B-L), tested in that order; empty when the
// cell lies in none.
QString materialSection(int row, int column);

// Pictures of the panel's trees (ImageList1), by index.
enum PanelPicture {
    picSeries = 1,          // a collapsed series
    picSeriesOpen = 2,      // an expanded series
    picTemplate = 3,        // a template
    picGroup = 4,           // a collapsed material group
    picGroupOpen = 5,       // an expanded material group
    picMaterial = 6,        // a material
};

// Data roles of the panel's tree nodes.
enum PanelNodeRole {
    roleRecord = Qt::UserRole,      // QStringList: the texts of the node's levels
    roleLeaf = Qt::UserRole + 1,    // bool: a template or a material (not a group)
    rolePicture = Qt::UserRole + 2, // int: its PanelPicture
};

class screenForm : public QWidget {
    Q_OBJECT
public:
    explicit screenForm(QWidget *parent = nullptr);
    ~screenForm() override;

    // The load: deletes every bar "xlsExplorer", creates one docked at the
    // left with three disabled blank buttons (320, 280, 280 × 250 pixels),
    // makes it host the panel, notes the template library's folder and shows
    // the first tab. Errors return to the caller.
    void Form_Load();
    // Tab switch: clears the template picture, disables "确 定" and "刷 新",
    // then loads the tab now shown.
    void SSTab1_Click();
    void ComOk_Click();
    void ComClose_Click();

    // Template tab.
    void loadTemplateTree();
    void TreeView1_NodeClick(QTreeWidgetItem *node);
    void TreeView1_DblClick();
    void insertTemplate();

    // Material tab.
    void ComRef_Click();
    void TreeView2_DblClick();
    void insertMaterial();

    // List browser.
    void fillWorkbookList();
    void Combo1_Click();
    void Combo2_Click();
    void Combo3_Click();
    void Command5_Click();   // 选 择
    void Command2_Click();   // 复 制
    void Command3_Click();   // 删 除

    fx::excel::CommandBar *dockBar() const { return m_dockBar.data(); }
    // The material kind ("0", "1", "2", or "Label4" before the first refresh that found a section).
    QString materialKind() const { return Label4->text(); }

private:
    struct LibraryState;
    void buildLayout();
    void deleteExplorerBars();
    void closeTemplateLibrary();
    void clearBrowserLists();
    // The chosen workbook and sheet of the list boxes; nullptr when the box
    // has no choice. A chosen workbook or sheet that is gone empties the lists.
    fx::excel::Workbook *chosenWorkbook();
    fx::excel::Worksheet *chosenSheet();
    // Shows the clipboard's picture in a picture control, fitted to it.
    static void showPicture(QLabel *control, const QImage &image);

    QPointer<fx::excel::CommandBar> m_dockBar;
    QString m_templateFolder;                   // folder of xltDb.mdb, noted at load
    std::unique_ptr<LibraryState> m_library;   // panelConn and panelRs
    QList<QPointer<fx::excel::Workbook>> m_books;
    QList<QPointer<fx::excel::Worksheet>> m_sheets;

    QTabWidget *SSTab1;
    QLabel *Image1, *Picture1, *Label4;
    QTreeWidget *TreeView1, *TreeView2;
    QComboBox *Combo1, *Combo2, *Combo3;
    QPushButton *Command5, *Command2, *Command3, *ComRef, *ComOk, *ComClose;
};

// The panel while it is loaded; nullptr before the first ScreenMenu and after "关 闭".
screenForm *loadedScreenForm();
// ScreenMenu's work: loads and docks the panel, or shows the loaded one again.
void ShowScreenMenu();

} // namespace cutledger
