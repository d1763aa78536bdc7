#pragma once
// DwgForm: the manager of the template library xltDb.mdb (folder path2).
// A tree of series with their template names; expanding a series shows its
// templates as pages of twenty elevation thumbnails; a thumbnail selects its
// template, whose series, name and description can be changed; the selected
// template can be deleted and the whole library emptied.
#include "platform/db/db.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace stockvault {

class DwgForm : public QWidget {
    Q_OBJECT
public:
    DwgForm(const QString &programFolder, QWidget *parent = nullptr);
    // False when the library could not be opened (the message was shown).
    bool loaded() const { return m_loaded; }

    // Expands the series node (as the user does); the page shows its first page.
    void expandSeries(QTreeWidgetItem *node);
    void selectSlot(int k); // 1 … 20
    void movePage(int button); // 4 first, 5 previous, 6 next, 7 last
    void modify();
    void remove();
    void clearAll();
    int currentId() const { return m_currentId; }
    int pageNo() const { return m_pageNo; }
    int pageTotal() const { return m_pageTotal; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        qint32 id;
        QString name;
        QVariant description;
    };
    void cntIni();
    void readRecord();
    void refTree();
    void buildTree(QSqlQuery &q);
    QString m_folder;
    fx::db::Connection m_conn;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_text1 = nullptr, *m_text2 = nullptr;
    QPlainTextEdit *m_text3 = nullptr;
    QLabel *m_tu[20] = {};
    QLabel *m_la[20] = {};
    QLabel *m_label4 = nullptr, *m_label5 = nullptr;
    QPushButton *m_commands[7] = {};
    QList<Entry> m_entries; // the templates of the expanded series
    qint32 m_slotIds[20] = {};
    int m_pageTotal = 0;
    int m_pageNo = 0;
    qint32 m_currentId = -1;
    bool m_loaded = false;
    bool m_building = false;
};

} // namespace stockvault
