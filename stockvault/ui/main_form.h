#pragma once
// MainForm: the quotation workspace's frame. A multiple-document window with
// the toolbar Toolbar1 and the status bar Bar1; its child windows live in the
// inner area, one at a time. It owns the state every window shares.
#include "platform/db/db.h"
#include "stockvault/core/xdt_file.h"

#include <QImage>
#include <QMainWindow>
#include <QHash>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;

namespace stockvault {

// Module-wide state of the program.
struct SharedState {
    std::unique_ptr<fx::db::Connection> MyConn; // newdb.mdb, open from start-up to the end
    // Why MyConn could not be opened at start-up (the setting in cs.ini at
    // fault, in words); the commands that need it say so.
    QString connFailure;
    QString MyTable;     // the price table the price-table window shows
    QString XdtFileName; // the current quotation data file
    QString path1;       // folder of newdb.mdb (cs.ini)
    QString path2;       // folder of xltDb.mdb (cs.ini)
    // Set by the opener of a record dialog before the dialog loads.
    qint16 MyFrom = 0;     // 1 the price-table window, 2 the raw data editor
    qint16 MyMode = 0;     // 1 add, 2 modify
    qint16 MyTableNo = 0;  // 1 lcName, 2 pjName, 3 blName, 4 FyTable
    qint16 MyEditMode = 0; // raw row editor: 1 add, 2 modify the current row
    // The generation of the hand-over tables' content this program loaded or
    // retrieved (platform/db/hand_over.h); 0 before it has any.
    qint64 handOverGeneration = 0;
    // This program changed that content (own_hand_over.h) since it loaded,
    // retrieved or saved it: the changes are in no file yet.
    bool handOverChanged = false;
    // XdtFileName as this program last read or wrote it (or found it not
    // there): a save asks before it writes over what another program saved
    // there since.
    XdtFileState xdtFile;
};
SharedState &shared();

class MainForm : public QMainWindow {
    Q_OBJECT
public:
    // programFolder holds cs.ini, pic/1.jpg and help.chm; commandLine is the
    // text behind the program's name.
    MainForm(const QString &programFolder, const QString &commandLine, QWidget *parent = nullptr);
    ~MainForm() override;

    // The toolbar's buttons by index 1 … 21; separators and gaps do nothing.
    void toolbarClick(int index);
    QAction *button(int index) const { return m_buttons.value(index); }
    // Status bar panels 1 … 5.
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    // File commands.
    void openCommand();
    void SaveFile();
    void SaveasFile();
    void OpenFile(const QString &MyFileName);

    // Loads the job again: its quotation data file, or, without one, the
    // tables' present content into the data editor.
    void reloadJob();

    // Places a form in the inner area and shows it: covering the whole area,
    // or centred keeping its size.
    void showFill(QWidget *form);
    void showCentred(QWidget *form);

    QString programFolder() const { return m_folder; }
    // Ends the program (button 21); tests replace it.
    std::function<void()> endProgram;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The background picture scaled to the inner area.
    void fitBackground();
    void startUp(const QString &commandLine);
    // Saves the job: to the current file, or (askName, or none current) to
    // one asked for. True when it was saved.
    bool saveCommand(const QString &title, const QString &emptyMessage, bool askName);
    // A name for the job asked with the save dialog, and the question before
    // an existing file is replaced (naming the other running programs that
    // have it open); `asked` receives the file as the question showed it.
    // Empty when the user cancelled or declined.
    QString chooseSaveName(const QString &title, const QString &emptyMessage, XdtFileState &asked);
    // Before a save writes over a file that changed on disk since this
    // program read or wrote it (or since the user chose it; `existed`: it was
    // there then): true to replace it.
    bool replaceChangedFile(const QString &file, bool chosen, bool existed);
    // When another program replaced or changed the content this program had
    // changed and not saved: the user is told so, once.
    void tellUnsavedChangesGone();
    // Before the tables' content is replaced or the program ends: when this
    // program changed it since it was loaded or saved, asks whether to save
    // first (是 saves, 否 drops the changes). False when the user cancelled
    // or the save did not happen: nothing may be replaced.
    bool changesSavedOrDropped();
    // Whether the hand-over tables still hold this program's job
    // (own_hand_over.h), reloading when the user asks: true when the command may run.
    bool handOverCurrent(const QString &command);
    // Shows the tables in the data editor; `hold` makes their present content this program's.
    void retrieveData(bool hold);
    void holdPresentTables();
    enum class LoadResult { Loaded, Declined, Failed };
    LoadResult loadJob(const QString &file);
    QString chooseFileName(bool forOpen, const QString &title, const QString &emptyMessage);
    QWidget *placeChild(QWidget *form);
    enum class Placement { Fill, Centred };
    void place(QWidget *sub, Placement how);

    QString m_folder;
    QMdiArea *m_area = nullptr;
    QMap<int, QAction *> m_buttons;
    QList<QLabel *> m_panels;
    // Children placed before the frame had its size, placed again when it has.
    QList<QPointer<QWidget>> m_pending;
    QHash<QObject *, Placement> m_pendingHow;
    bool m_placing = false;
    bool m_ending = false; // button 21 is ending the program
    QImage m_background;
};

// The main window of the running program (the last one made), or nullptr.
MainForm *mainForm();

} // namespace stockvault
