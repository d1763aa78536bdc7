#pragma once
// The road by which a program that builds a workbook for the user hands it
// over: the workbook is saved as the first free "工作簿N.xlsx" (N = 1, 2, …)
// in the given folder and opened in the workbook shell that lies beside the
// program, or with the desktop's spreadsheet program when no shell is there.
//
//   fx::excel::Application app;
//   fx::excel::Workbook *book = app.workbooks()->add();
//   book->sheet(1)->range("A1:C2").setValue(rows);
//   fx::excel::HandedOver h = fx::excel::saveAndShowWorkbook(book, programFolder + "/temp", programFolder);
//
// A failed save raises fx::VbError (nothing is opened then, the workbook
// stays open); the caller tells the user the path it returns, and the notes
// on earlier workbooks that another program holds.
//
// The folder keeps a hidden list of the workbooks handed over there
// (".~exported.list"); each hand-over first removes the earlier ones that
// are no longer in use: still as written (one the user changed and saved is
// his and stays), open in no program, and whose writer has ended or that
// were handed over a minute ago or more. One kept because another
// program's lock file is beside it is named, with its holder, in the notes
// the hand-over returns.
#include "platform/excel/workbook.h"

namespace fx::excel {

// The first "folder/工作簿N.xlsx" that does not exist yet and whose lock
// file is not there (no program holds that name).
QString firstFreeWorkbookPath(const QString &folder);

struct HandedOver {
    QString path;      // the workbook saved and opened
    // One line for each earlier workbook left because another program holds
    // it: "之前导出的“工作簿1.xlsx”正由另一个程序打开编辑（用户 …），保留未删除。"
    QStringList notes;
};

// Creates the folder when missing, removes earlier workbooks no longer in
// use (above), saves the workbook there under the first free name, closes it (so this program holds no lock on the file) and opens
// the file: `programFolder/fenestrix-shell PATH` when that program exists,
// else (or when it cannot start) the desktop's program for .xlsx files.
// Returns the saved file's path and the notes above; `book` is gone once it
// was saved.
HandedOver saveAndShowWorkbook(Workbook *book, const QString &folder, const QString &programFolder);

} // namespace fx::excel
