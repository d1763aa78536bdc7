#pragma once
// Making room for an output workbook folder\name.xls before a job writes it.
// The question and the file operation are separate steps, so that a run that
// checks several output workbooks asks every question first and touches no
// file until it is sure to go ahead.
#include <QString>
#include <QList>

namespace fenwright {

class ExcelApp;

struct SaveDecision {
    enum Action { Nothing, Delete, Rename };
    bool stop = false;        // the caller stops: the refusal has been shown
    Action action = Nothing;
    QString path;             // folder/name.xls
    QString renamedPath;      // folder/entry.XLS for a rename
};

// Asks what to do about folder/name.xls: refuses while a workbook of that
// name is open, asks overwrite / rename / cancel when the file exists.
// `taken` lists new names already chosen by earlier questions of one run.
SaveDecision askSaveXls(ExcelApp &app, const QString &folder, const QString &name,
                        const QStringList &taken = {});
// Deletes or renames as decided; false (after "当前错误:" and the reason)
// when the file operation fails.
bool applySaveDecision(const SaveDecision &decision);

// Both steps for one workbook: 0 go on, 1 stop.
int PrepareSaveXls(ExcelApp &app, const QString &folder, const QString &name);

// "当前错误:" followed by the description, OK button, no icon.
void showCurrentError(const QString &description, bool exclamation = false);

} // namespace fenwright
