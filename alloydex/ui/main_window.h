#pragma once
// The handbook's window: the catalogue in a group bar on the left, a grid
// showing the selected table or the formula list on the right, and under it
// the weight panel of a selected sub-item table. It loads both data files
// when it opens and offers to save both when it closes.
#include "alloydex/core/data_files.h"
#include "alloydex/ui/group_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class QAction;
class QCheckBox;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

namespace alloydex {

class DrawGrid;
class GroupBar;
class TfrmSearch;
struct GridCellState;

class TfrmMetalManual : public QWidget {
    Q_OBJECT
public:
    // programFile: the program's path; the data files lie beside it.
    explicit TfrmMetalManual(const QString &programFile, QWidget *parent = nullptr);
    ~TfrmMetalManual() override;

    // Controls.
    QWidget *RzSizePanel1;
    GroupBar *RzGroupBar;
    QWidget *Panel3, *Panel4;
    QToolBar *RzToolbar1;
    QToolButton *btnSearch, *btnNext;
    QCheckBox *cbbAutoCopy;
    DrawGrid *Grid;
    QPlainTextEdit *Memo1;
    QFrame *PnlBottom;
    QLabel *Image1, *Label2, *lblMemo;
    QLineEdit *Edits[12];
    QLabel *EditLabels[12];

    QAction *actFind, *actFindNext, *actAddFL, *actAddZM, *actDeleteFL, *actDeleteZM;
    QMenu *PMenu_MaterialData, *PMenu_MetalData, *PMenuPanel, *PMenuMetaltype;
    QAction *N2, *N3, *N1, *N6, *MenuItem_Insert, *mItem_AddMetaltype, *Mitem_DeleteMetaltype,
        *Mitem_ModifyMetalType;

    TfrmSearch *Search;

    // State.
    HandbookData Data;
    TshMatelType *CurrentType = nullptr;
    TshMaterialData *CurrentBasicTable = nullptr;
    tshmatelData *CurrentTable = nullptr;
    TshColumns *ShownColumns = nullptr;
    GroupData Selected;   // data of the selected item of the group bar
    bool Modified = false;
    QString SearchText;
    int SearchColumn = 0;
    bool FromCurrent = true;
    bool Forward = true;
    int SearchPosition = -1;
    int PanelHeight = 0;

    QString SystemDataPath() const { return m_systemFile; }
    QString UserDataPath() const { return m_userFile; }

    // Loading and saving with the handbook's messages. A save is guarded
    // (HandbookData::SaveDataFileGuarded): a file another program saved
    // since this window read it is replaced only when the user says so.
    bool LoadDataFile(const QString &path, int flag);
    GuardedSave SaveDataFile(const QString &path, int flag);

    void BuildGroupBar();
    int AddGroup(const QString &caption, GroupData data);
    void ItemClick(int group, int item);
    void SelectFirstItem();
    void ShowSelected();
    bool IsFormulaList() const { return m_formulaList; }
    void SetShownColumns(TshColumns *columns);

    // Grid.
    QString CellText(int c, int r) const;
    void DrawGridDrawCell(QPainter &p, const QRect &rect, int c, int r, GridCellState state);
    QString DrawGridGetEditText(int c, int r);
    void DrawGridSetEditText(int c, int r, const QString &text);

    // Rows.
    void N2Click();
    void N3Click();
    void N1Click();
    void N6Click();
    void PMenu_MaterialDataPopup();
    void PMenu_MetalDataPopup();

    // Formula list.
    void PMenuMetaltypePopup();
    void mItem_AddMetaltypeClick();
    void Mitem_DeleteMetaltypeClick();
    void Mitem_ModifyMetalTypeClick();

    // Catalogue commands.
    void sdhhf1Click();
    void sds1Click();
    void TrvMenuItem_DeletezimuClick();
    void TrvMenuItem_DeleteTypeClick();
    void BuildColumns(tshmatelData &table, TshMatelType &type);

    // Find.
    void btnSearchClick();
    void btnNextClick();
    void FormKeyDown(int key);
    void FindNext(bool advance);
    void ResetSearchStart();

    // Weight panel.
    int ModelSkip() const;
    void ShowWeightPanel();
    void SetPanelEdit(const QString &caption, const QString &text, int index);
    void HidePanelEdits(int k);
    void SetPanelHeight(int h, int t);
    // True when the key passes to the edit.
    bool PanelEditKeyPress(QLineEdit *edit, QKeyEvent *event);
    void ComputeWeight(QLineEdit *edit);
    void PMenuPanelPopup();
    void MenuItem_InsertClick();

    // Closing: true when the window may close.
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_columnLayout; // the layout name the grid's columns were last computed for
    void createControls();
    void createPanel();
    void showPopup(QMenu *menu, QWidget *on, const QPoint &pos);
    void insertRow(bool basic);
    void deleteRow(bool basic);
    bool askYesNo(const QString &text);
    void info(const QString &text);
    void programError(const QString &text);
    void setModified() { Modified = true; }
    int rowsOfShown() const;

    QString m_systemFile, m_userFile;
    QMenu *m_gridMenu = nullptr;
    QMenu *m_panelMenu = nullptr;
    bool m_formulaList = false;
    int m_shownVars = 0;   // variables with an edit on the panel
    int m_panelTag = 0;    // the variable count of the type
    QAction *m_autoCopyAction = nullptr;
};

} // namespace alloydex
