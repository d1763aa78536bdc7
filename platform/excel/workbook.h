#pragma once
// Workbook and Workbooks: the open workbooks of an Application, each owning
// its sheets and its style table, stored as Office Open XML whatever the
// file's extension ("材料统计.xls" is written under that name).
//
//   Workbook *book = app.workbooks()->add();            // Sheet1, Sheet2, Sheet3
//   Worksheet *s = book->sheet("Sheet1");               // or book->sheet(1)
//   book->saveAs(folder + "/材料统计.xls");              // atomic: temp file, then rename
//   Workbook *other = app.workbooks()->open(path);      // VbError 1004 with a clear text on failure
//   book->close(false);
//
// Formulas are recalculated on demand: a write raises the workbook's
// generation, and a formula cell read after that is evaluated again.
#include "platform/excel/style.h"
#include "platform/excel/worksheet.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QSet>
#include <memory>

namespace fx::excel {

class Application;
struct WorkbookFileData;

class Workbook : public QObject {
    Q_OBJECT
public:
    explicit Workbook(Application *app);
    ~Workbook() override;

    Application *application() const { return m_app; }
    QString name() const;                        // file name, or "工作簿1" before the first save
    QString fullName() const;                    // folder and name ("工作簿1" before the first save)
    QString path() const;                        // folder, "" before the first save

    // Sheets (all kinds) and worksheets.
    const QList<Worksheet *> &sheets() const { return m_sheets; }
    int sheetsCount() const { return int(m_sheets.size()); }
    Worksheet *sheet(int index) const;           // 1-based; VbError 9 when out of range
    Worksheet *sheet(const QString &name) const; // case-insensitive; VbError 9 when missing
    Worksheet *findSheet(const QString &name) const; // nullptr when missing
    QList<Worksheet *> worksheets() const;
    // Sheets.Add: a new worksheet before the active sheet (or before/after the given one), made active.
    Worksheet *addSheet(Worksheet *before = nullptr, Worksheet *after = nullptr);
    Worksheet *activeSheet() const;
    void setActiveSheet(Worksheet *sheet);

    void activate();
    bool saved() const { return m_saved; }
    bool readOnly() const { return m_readOnly; }
    void setSaved(bool saved) { m_saved = saved; }
    // Save and SaveAs write only after their questions, and refuse (VbError
    // 1004, nothing written) a file the user may not write and a workbook
    // another running program has open for editing (its lock file held).
    void save();                                 // to FullName; before the first save like SaveAs of the name
    void saveAs(const QString &fileName, const QVariant &fileFormat = QVariant());
    void saveCopyAs(const QString &fileName);
    // Before asking whether to replace a file with a save: one another
    // running program has open for editing is refused at once, with the
    // save's own refusal naming the holder (VbError 1004); for a holder that
    // seems to have ended the user is asked first whether to remove its lock
    // file. The save takes the lock again at the write.
    static void refuseHeldSaveTarget(const QString &file);
    // Close: saveChanges true saves first; false discards; invalid asks when DisplayAlerts is on.
    void close(const QVariant &saveChanges = QVariant());
    // The question before an unsaved workbook is closed: "是否保存对“X”的
    // 更改？", and, when its file on disk still holds nothing (saved empty,
    // as the add-ins' output workbooks are before they are filled, and not
    // changed on disk since) while the workbook holds content, that the file
    // holds nothing yet and "否" loses it all.
    QString saveChangesQuestion() const;
    // True when the workbook has nothing in it: no cell (below the first
    // headingRows rows), picture, note or chart.
    bool holdsNothing(int headingRows = 0) const;

    // PrintOut: the visible sheets as one job (page numbers run on across them).
    void printOut(int from = 0, int to = 0, int copies = 1, bool preview = false, bool collate = true);

    // Recalculates every stale formula of the workbook.
    void calculate();

    // ---- engine internals ----
    StyleTable &styles() { return m_styles; }
    const StyleTable &styles() const { return m_styles; }
    quint64 generation() const { return m_generation; }
    void touch()
    {
        if (quint32(++m_generation) == 0)
            startGenerationRound(); // cells keep the generation's low 32 bits
        m_saved = false;
    }
    void setFullName(const QString &fullName) { m_fullName = fullName; }
    void insertSheet(int position, Worksheet *sheet); // 0-based position
    void removeSheet(Worksheet *sheet);
    void moveSheet(Worksheet *sheet, int position);
    QString uniqueSheetName(const QString &base) const;
    std::shared_ptr<WorkbookFileData> fileData;  // parts of the file the engine does not model
    // Whether the file defines names (kept in its <definedNames>).
    bool definesNames() const;
    // Renames references in every formula after a sheet rename or delete (newName "" gives #REF!).
    void renameSheetReferences(const QString &oldName, const QString &newName);
    // After cells of `from` (the area `source`) were cut and pasted at
    // `target` of `to`, a sheet of this workbook, as a spreadsheet moves
    // cells: the references anywhere in the workbook that lie wholly inside
    // the cut area follow it (whole columns or rows when whole columns or
    // rows were cut), those of formulas as those the workbook keeps besides
    // (defined names, print areas, charts, the formulas of conditional
    // formats and validations); the moved formulas (`movedFormulas`, their
    // texts before the paste by their old row and column) keep pointing
    // where they pointed (their other references gain the source sheet's
    // name when they moved to another sheet). The conditional formats,
    // validations, hyperlinks and the auto filter of `from` lying wholly in
    // the cut area move with it on its sheet; those that stayed (cut to
    // another sheet, or cut in part) are given back in the user's words, each
    // with its cells ("迷你图（L!K5）", "自动筛选（L!A1:F12）").
    QStringList followMovedCells(Worksheet *from, const Area &source, Worksheet *to, const Area &target,
                                 const QHash<QPair<int, int>, QString> &movedFormulas);
    // Whether a cell of any sheet lost its contents since the file was read (Worksheet::clearedSinceRead).
    bool anyCellsCleared() const;
    // Tells the user once per cell that its formula closes a circular reference (the cycle's cells read 0).
    void reportCircularReference(const Worksheet *sheet, int row, int column) const;
    // After cells moved (`cellsMoved`) or a sheet was renamed or deleted:
    // tells the user, once a kind for the workbook, that its tables (when
    // cells moved), pivot tables and form controls' linked cells, which the
    // engine keeps as read, stay where they were.
    void reportUnfollowedReferences(bool cellsMoved);

    // What a save replaces is the file as it was opened or last saved: size,
    // modification time and file identity when read.
    struct DiskStamp {
        bool valid = false;
        qint64 size = 0, mtimeSec = 0, mtimeNsec = 0;
        quint64 inode = 0, device = 0;
        bool operator==(const DiskStamp &) const = default;
    };
    static DiskStamp diskStampOf(const QString &fileName);

private:
    void startGenerationRound();
    // Asks before a save replaces a file that another program changed since
    // it was opened or last saved; VbError 1004 when it may not.
    void confirmReplacingChangedFile();
    // Raises the read-only refusal (and makes the book read-only) when its
    // file was made read-only for the user since it was opened.
    void refuseReadOnlyFile();
    // After writing fileName: the stamp it now has, and this book's lock moved to it.
    void savedTo(const QString &fileName);
    Application *m_app;
    QString m_fullName;
    QString m_lockedFile;      // the workbook whose lock file this book holds
    bool m_inUseElsewhere = false; // opened read-only because another program edits it
    DiskStamp m_diskStamp;
    bool m_fileHoldsNothing = false; // the file as opened or last saved held nothing
    QString m_defaultName;
    QList<Worksheet *> m_sheets;
    Worksheet *m_active = nullptr;
    StyleTable m_styles;
    quint64 m_generation = 1;
    bool m_saved = true;
    mutable QSet<QString> m_reportedCycles;
    QStringList m_reportedUnfollowed; // the kinds told of
    bool m_readOnly = false;
    friend class Workbooks;
    friend class WorkbookStateAccess;
};

class Workbooks : public QObject {
    Q_OBJECT
public:
    explicit Workbooks(Application *app);
    ~Workbooks() override;

    int count() const { return int(m_books.size()); }
    Workbook *item(int index) const;              // 1-based; VbError 9 when out of range
    Workbook *item(const QString &name) const;    // by Name, case-insensitive; VbError 9 when missing
    Workbook *find(const QString &name) const;    // nullptr when missing
    const QList<Workbook *> &list() const { return m_books; }
    Workbook *add();                              // a new workbook with "Sheet1", "Sheet2", "Sheet3"
    // Reads .xlsx content whatever the extension. ReadOnly: Save refuses to
    // write the file back (SaveAs under another name is allowed); a file the
    // user may not write opens read-only whatever is asked.
    Workbook *open(const QString &fileName, bool readOnly = false);
    void close();                                 // closes all without saving

    // engine internals
    void remove(Workbook *book);
    int nextBookNumber() { return ++m_bookNumber; }

private:
    void startGenerationRound();
    Application *m_app;
    QList<Workbook *> m_books;
    int m_bookNumber = 0;
};

} // namespace fx::excel
