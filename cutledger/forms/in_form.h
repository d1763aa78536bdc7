#pragma once
// InForm, "模板导出": stores the cutting list at the active cell as a new
// template of the library: the whole rows of all its pages (the unbroken run
// of pages carrying the active page's window number) as a workbook, and the
// first picture within those rows as its elevation picture, under a series
// and a name with an optional description. Shown modally by xldOut, made
// afresh for each showing.
#include <QDialog>
#include <QImage>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace cutledger {

class TemplateLibrary;

class InForm : public QDialog {
    Q_OBJECT
public:
    explicit InForm(QWidget *parent = nullptr);
    ~InForm() override;

    // Form_Load: finds the list around the active cell, takes its picture and
    // fills the series list. Without a window number on the active page the
    // export button is off and nothing else is loaded. A library that cannot
    // be opened raises VbError to the calling command.
    void Form_Load();
    void Combo1_Click();     // a series chosen: its template names
    void Combo2_Click();     // a name chosen: its stored picture and description
    void Command1_Click();   // export
    void Command2_Click();   // close

    int listFirstRow() const { return m_first; }
    int listLastRow() const { return m_last; }
    QImage picture() const { return m_picture; }

    QLabel *Picture1;
    QComboBox *Combo1, *Combo2;
    QPlainTextEdit *Text1;
    QPushButton *Command1, *Command2;

private:
    void setPicture(const QImage &image);
    void closeLibrary();

    std::unique_ptr<TemplateLibrary> m_lib;   // libConn
    int m_first = 0, m_last = 0;
    QImage m_picture;
};

} // namespace cutledger
