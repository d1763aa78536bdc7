#pragma once
// gjForm "杆件计算": a profile of the library, the member's form and load
// units, the pre-selection and the member check.
#include "sashmill/core/member_check.h"
#include "sashmill/core/strength_db.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sashmill {

class GjForm : public QWidget {
    Q_OBJECT
public:
    explicit GjForm(QWidget *parent = nullptr);
    MemberInputs memberInputs() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void load();
    void memberFormPicked();
    void showMemberForm(bool vertical);
    void seriesPicked();
    void numberPicked();
    void measureSection();
    void preselect();
    void checkMember();
    void writeDocument();
    void closeForm();
    void saveAll();
    // The results of the last check no longer belong to what the form shows.
    void resultsOutdated();

    StrengthDb m_db;
    QComboBox *m_combo[4] = {};
    QLineEdit *m_text[15] = {};
    QPlainTextEdit *m_result = nullptr; // TextBox15
    QLabel *m_image1 = nullptr, *m_image2 = nullptr;
    QLabel *m_dimLabel[3] = {}; // Label15, Label16, Label17
    QPushButton *m_button[6] = {};
    bool m_filling = false;
    // The section picture as it was when the last check ran: the document
    // shows the section that was checked, whatever the picture file holds
    // by the time it is written (the profile library writes it too).
    QByteArray m_checkedPicture;
};

} // namespace sashmill
