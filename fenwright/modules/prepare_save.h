#pragma once
// Making room for several output workbooks folder\name.xls before a run
// writes them. The question and the file operation are separate steps, so
// that the run asks every question first and sets aside or renames a file
// only once it is sure to go ahead (a single workbook uses fx::PrepareSaveXls
// of the workbook helpers, which asks and acts at once).
#include <QString>
#include <QList>

namespace fx::excel {
class Application;
}

namespace fenwright {


struct SaveDecision {
    enum Action { Nothing, Replace, Rename };
    bool stop = false;        // the caller stops: the refusal has been shown
    Action action = Nothing;
    QString path;             // folder/name.xls
    QString renamedPath;      // folder/entry.XLS for a rename
    bool locked = false;      // this program took the workbook's lock file for the run
};

// Asks what to do about folder/name.xls: refuses while a workbook of that
// name is open here or another program holds its lock file (naming who),
// asks overwrite / rename / cancel when the file exists. The lock is taken
// (`locked`) so that no other program opens the file meanwhile; the caller
// releases it. `taken` lists new names already chosen by earlier questions
// of one run.
SaveDecision askSaveXls(fx::excel::Application &app, const QString &folder, const QString &name,
                        const QStringList &taken = {});

// The output workbooks of one control-panel run, from their questions to the
// end of the run. Each output's lock is held from its question on. An earlier
// file the user chose to overwrite is set aside when the jobs start and
// stays until its replacement is written: `settle` removes it then, or puts
// it back when the run did not write the output.
class RunOutputs {
public:
    RunOutputs() = default;
    RunOutputs(const RunOutputs &) = delete;
    RunOutputs &operator=(const RunOutputs &) = delete;
    // Puts back what `settle` did not and releases the locks.
    ~RunOutputs();

    // askSaveXls for folder/name.xls; false when the run stops.
    bool ask(fx::excel::Application &app, const QString &folder, const QString &name);
    // Sets aside or renames as decided; false (after "当前错误:" and the
    // reason) when a file operation fails: the files set aside are put back.
    bool apply();
    // After the jobs: one line for each earlier file put back because its
    // output was not written, or kept aside because it could not be put back.
    QStringList settle();

private:
    struct Output {
        SaveDecision decision;
        QString keptPath;     // the earlier file while the run writes its replacement
    };
    QList<Output> m_outputs;
};

// "当前错误:" followed by the description, OK button, no icon.
void showCurrentError(const QString &description, bool exclamation = false);

} // namespace fenwright
