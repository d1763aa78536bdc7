#pragma once
// Making room for the output workbooks folder\name.xls before a run (of the
// control panel, or a collect of the region collector) writes them. The
// question and the file operation are separate steps, so that the run asks
// every question first and sets aside or renames a file only once it is sure
// to go ahead.
#include <QString>
#include <QList>

namespace fx {
class VbError;
}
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
// asks overwrite / rename / cancel when the file exists. An earlier file a
// killed run left set aside is named in the refusals and put back before
// the question (see tidyKilledRuns). The lock is taken
// (`locked`) so that no other program opens the file meanwhile; the caller
// releases it. `taken` lists new names already chosen by earlier questions
// of one run.
SaveDecision askSaveXls(fx::excel::Application &app, const QString &folder, const QString &name,
                        const QStringList &taken = {});

// The output workbooks of one control-panel run (or of one collect of the
// region collector), from their questions to the end of the run. Each
// output's lock is held from its question on. An earlier file the user
// chose to overwrite is set aside (".~NAME.xls.oldN", locked by this run
// so that no tidy-up takes it for a killed run's) when the jobs start and
// stays until its replacement is written: `settle` removes it once the job
// that writes the output ended without an error and wrote something into
// it, and otherwise puts it back (closing the new workbook of that name the
// job left open here), naming a job that found nothing to write.
class RunOutputs {
public:
    RunOutputs() = default;
    RunOutputs(const RunOutputs &) = delete;
    RunOutputs &operator=(const RunOutputs &) = delete;
    // Puts back what `settle` did not and releases the locks.
    ~RunOutputs();

    // askSaveXls for folder/name.xls, written by the job of that caption;
    // false when the run stops. headingRows: the rows the job writes before
    // it looks for records (its heading), so that a workbook holding only
    // them counts as one whose job found nothing.
    bool ask(fx::excel::Application &app, const QString &folder, const QString &name, const QString &job,
             int headingRows = 0);
    // Sets aside or renames as decided; false (after "当前错误:" and the
    // reason) when a file operation fails: the files set aside are put back.
    bool apply();
    // The job that writes the output `name` ended without an error: the
    // file of that name, when there, is this run's output.
    void written(const QString &name);
    // After the jobs: one line for each earlier file put back because its
    // output was not written, or kept aside because it could not be put back.
    QStringList settle();
    // One line for each earlier file the user chose to rename ("否"): the
    // earlier file took the new name, the run's output keeps the name
    // asked about ("原有的“…材料统计.xls”已改名为“…材料统计1.XLS”，本次的
    // 结果写入“…材料统计.xls”。", without the second half when the job
    // that writes it did not end well). The closing message tells them.
    QStringList renamed() const;
    // For an error that ends the run: settles, then throws the error with
    // those lines and the renames added to its description.
    [[noreturn]] void rethrowSettled(const fx::VbError &error);

private:
    struct Output {
        SaveDecision decision;
        QString name;
        QString job;          // the caption of the job that writes it
        QString keptPath;     // the earlier file while the run writes its replacement
        bool written = false;
        bool renamed = false;  // the earlier file took decision.renamedPath
        int headingRows = 0;
        int keptFd = -1;      // the earlier file, locked while the run keeps it aside
        void unlockKept();
    };
    fx::excel::Application *m_app = nullptr;
    QList<Output> m_outputs;
};

// What runs that ended without settling (killed, crashed) left in the
// output folder: each earlier output set aside as ".~NAME.xls.oldN" that no
// running program keeps aside (no other file of a like name is touched).
// One whose NAME is missing, or holds only the empty workbook such a run
// saves before filling it, is put back; once NAME holds a workbook with
// content written after it, it takes a visible name beside NAME
// ("NAME(原有).xls"), never removed unseen. A NAME open here or held by
// another program is left, the user told where the earlier file is kept
// and who holds NAME; for a holder that seems gone the user is asked
// whether to take its lock over and go on. When anything was done, one
// message says what. The outputs in askedLater (file names) are left to
// the caller's question about them (askSaveXls settles them first).
void tidyKilledRuns(fx::excel::Application *app, const QString &outputFolder, const QStringList &askedLater = {});

// "当前错误:" followed by the description, OK button, no icon.
void showCurrentError(const QString &description, bool exclamation = false);

} // namespace fenwright
