#pragma once
// setForm: the two database folders of the program (section sysPath of
// cs.ini beside the program). Saving writes the file only; the running
// program keeps the folders it read at start until it is started again.
#include <QWidget>

class QLineEdit;

namespace stockvault {

class SetForm : public QWidget {
    Q_OBJECT
public:
    explicit SetForm(const QString &programFolder, QWidget *parent = nullptr);
    void save();
    void browse(QLineEdit *box);

private:
    QString m_ini;
    QLineEdit *m_text1 = nullptr;
    QLineEdit *m_text2 = nullptr;
};

} // namespace stockvault
