#pragma once
// OutForm, "模板应用": the template browser. A modeless window over the
// workbook that lists the template library as a tree of series and template
// names, shows the templates of the expanded series six a page as pictures
// with their names, pages through them, enlarges a picture on a double click,
// rolls itself up to a strip ("隐 藏") and applies the chosen template
// ("引 用"). It only reads the library.
//
// Its scratch files are its own (OutForm\Tu1.bmp … Tu6.xls in the program's
// own scratch folder of pt\temp), so what it applies is always the template
// its chosen box shows, whatever other windows or programs wrote meanwhile.
// A page change (paging, expand, collapse) clears the choice. A click on a
// template's name in the tree chooses it as a click on its picture does. The
// window belongs to the window it was opened over (it stays above the
// workbook program, not above other programs) and is
// kept off the docked screen-menu panel, rolled up too.
#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace cutledger {

class TemplateLibrary;

// A picture box: the picture stretched to the box, a single-line frame when
// chosen; clicks and double clicks.
class TemplateBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TemplateBox(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setFramed(bool on);
    bool framed() const { return m_framed; }
signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    bool m_framed = false;
};

class OutForm : public QWidget {
    Q_OBJECT
public:
    explicit OutForm(QWidget *parent = nullptr);
    ~OutForm() override;

    // Load: the tree from the library; raises VbError to xldRead when the
    // library cannot be opened or read.
    void Form_Load();
    void expandSeries(QTreeWidgetItem *node);
    void collapseSeries(QTreeWidgetItem *node);
    void Command1_Click();   // previous page
    void Command2_Click();   // next page
    void Command3_Click();   // apply the chosen template
    void Command4_Click();   // roll up
    void Command5_Click();   // close
    void chooseBox(int k);   // a click on box k (1..6)
    // A click on a template's name in the tree: its series' page that shows it, and its box chosen.
    void chooseTemplate(QTreeWidgetItem *node);
    void zoomBox(int k);     // a double click on box k
    void restore();          // the pointer over the rolled-up strip

    QString chosenXls() const { return m_chosenXls; }
    // The scratch files of box k.
    QString pictureFile(int k) const;
    QString workbookFile(int k) const;
    bool rolledUp() const;
    // Moves the window (or its rolled-up strip) off the docked screen-menu panel.
    void keepOffPanel();

    QTreeWidget *TreeView1;
    TemplateBox *Tu[6];
    QLabel *La[6];
    QLabel *Label7;
    QPlainTextEdit *Text1;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5;

protected:
    bool event(QEvent *e) override;

private:
    void clearPreviews();
    void loadPage();
    void clearChoice();
    void closeLibrary();
    QString scratchFolder() const;
    // Widens the tree to its longest name (within reason), moving the rest right.
    void fitTreeToNames();
    QSize m_fullSize;                          // the window's size when not rolled up

    std::unique_ptr<TemplateLibrary> m_lib;    // libConn
    QList<qint64> m_pageIds;                   // pageRs: the records of the expanded series
    QStringList m_pageNames;                   // their names
    QString m_pageSeries;                      // that series
    bool m_pageOpen = false;
    int m_pos = 0;                             // its cursor: the record after the last one shown
    int m_boxNo = 1;
    QStringList m_boxDesc = QStringList(6, QString());
    QString m_chosenXls;
    QPoint m_saved;
};

// Shows the module's browser (one at a time; a second xldRead brings the
// open one to the front after loading it afresh).
void showTemplateBrowser();
// The open browser, if any (tests).
OutForm *templateBrowser();

} // namespace cutledger
