#pragma once
// Making room for several output workbooks folder\name.xls before a run
// writes them. The question and the file operation are separate steps, so
// that the run asks every question first and deletes or renames a file only
// once it is sure to go ahead (a single workbook uses fx::PrepareSaveXls of
// the workbook helpers, which asks and acts at once).
#include <QString>
#include <QList>

namespace fx::excel {
class Application;
}

namespace fenwright {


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
SaveDecision askSaveXls(fx::excel::Application &app, const QString &folder, const QString &name,
                        const QStringList &taken = {});
// Deletes or renames as decided; false (after "当前错误:" and the reason)
// when the file operation fails.
bool applySaveDecision(const SaveDecision &decision);

// "当前错误:" followed by the description, OK button, no icon.
void showCurrentError(const QString &description, bool exclamation = false);

} // namespace fenwright
