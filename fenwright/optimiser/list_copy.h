#pragma once
// The optimiser's own copy of a piece list. Kerfwise reads the application's
// selection and writes its totals beside it; the front-ends hand it a copy of
// the list in a scratch workbook instead, so that a list whose rows carry
// other cells (names left of the sizes, areas right of the counts) is sorted
// and merged without tearing the sheet's rows apart, and the totals reach the
// user's sheet only where they replace nothing he has not agreed to lose.
//
//   ListCopy copy(app, list);
//   sortAndMergeBars(copy.list(), copy.rows());
//   copy.clearBeside();
//   copy.select();
//   ... the optimiser runs on the selection ...
//   copy.carryTotalsBack(piecesInUserList);   // asks before replacing anything
#include "platform/excel/excel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace fenwright::optimiser {

// True when a cell of the list's rows outside its columns holds anything.
bool holdsCellsBeside(const fx::excel::Range &list);

// The rows of the list whose first cell is not blank (as the optimiser counts
// its pieces): the totals go beside the last of them.
int piecesInList(const fx::excel::Range &list);

// What was optimised, as the names beside the list say: for each piece row
// the nearest cell left of the list that holds a text which is no number (a
// summary's name column), else the nearest such cell right of it (a cutting
// list's glass name), each name once, joined by "、" (empty when none).
QString namesBesideList(const fx::excel::Range &list);

// A cell a run writes onto the user's sheet beside or below his list: its
// value (none: the cell is emptied) and, when given, its local number format.
struct CellWrite {
    int row = 0, column = 0;
    QVariant value;
    QString numberFormatLocal;
};

// Writes the cells onto the sheet. When any of them holds a value or formula
// that the write would change, a Yes/No question naming every cell and those
// taken comes first; No writes none of them (false). A cell that already
// holds the very value it is to receive is no replacement.
bool writeAskingFirst(fx::excel::Worksheet &sheet, const QList<CellWrite> &cells);

class ListCopy {
public:
    // A scratch workbook holding the values of the list and of the cells
    // beside it in its rows (up to the last column the sheet uses) at the
    // sheet's own addresses, with the cell below the list and left of it
    // (the bar dialog's material name).
    ListCopy(fx::excel::Application &app, const fx::excel::Range &list);
    // Closes the scratch workbook without saving; the user's workbook, sheet
    // and selection are active again, screen updating as it was.
    ~ListCopy();
    ListCopy(const ListCopy &) = delete;
    ListCopy &operator=(const ListCopy &) = delete;

    fx::excel::Range list() const { return m_list; }
    // The list's rows across every copied column.
    fx::excel::Range rows() const { return m_rows; }
    // Empties the copied cells beside the list, so that what the optimiser
    // writes there afterwards is known as its totals.
    void clearBeside();
    // Writes the name into the copy's cell below the list and left of it,
    // which the bar dialog offers as its material (nothing for a list in
    // column A or B).
    void nameMaterial(const QString &name);
    // Activates the copy and selects its list.
    void select();

    // The cells the optimiser wrote into the copy outside the list and the
    // material cell, moved by the difference between the user's pieces and
    // the copy's (the totals go beside the last piece), written onto the
    // user's sheet. Cells that hold a value or formula there are named in a
    // question first; No leaves every one of them as it was.
    void carryTotalsBack(int userPieces);

private:
    void backToUser();

    fx::excel::Application &m_app;
    fx::excel::Range m_user;
    QPointer<fx::excel::Workbook> m_userBook;
    QPointer<fx::excel::Worksheet> m_userSheet;
    fx::excel::Range m_userSelection;
    bool m_screenUpdating = true;
    QPointer<fx::excel::Workbook> m_book;
    fx::excel::Range m_list, m_rows;
};

} // namespace fenwright::optimiser
