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
    // The results of the last check no longer belong to what the form shows
    // (also when the wind load or the glass is calculated anew): "结果输出"
    // is disabled and the check's verdicts leave the result box.
    void resultsOutdated();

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
    // Shows the section picture file in Image1 and keeps its bytes as the
    // picture the form shows; error 481 when it is no picture.
    void showSectionPicture();
    // No section: the eleven section boxes, the picture and the section's
    // name are emptied.
    void clearSection();
    // Shows the message refusing the member's dimensions (the pre-selection)
    // or the member check's inputs (check); true when refused.
    bool inputsRefused(bool check);

    StrengthDb m_db;
    QComboBox *m_combo[4] = {};
    QLineEdit *m_text[15] = {};
    QPlainTextEdit *m_result = nullptr; // TextBox15
    QLabel *m_image1 = nullptr, *m_image2 = nullptr;
    QLabel *m_dimLabel[3] = {}; // Label15, Label16, Label17
    QPushButton *m_button[6] = {};
    bool m_filling = false;
    // The picture Image1 shows, kept when a profile is picked or a section
    // measured: the profile library writes the same picture file, so the
    // file may hold another section's picture by the time a check runs.
    QByteArray m_shownPicture;
    // The picture as it was when the last check ran: the document shows the
    // section that was checked.
    QByteArray m_checkedPicture;
    // How the report names a measured section (empty after a library pick).
    QString m_measuredName;
    QStringList m_measuredWarnings; // the warnings it was measured with
    // "series\number" of the library profile the boxes hold, empty when they
    // hold none; profileName() is what the two lists name now.
    QString m_shownProfile;
    QString profileName() const;
    bool m_verdictShown = false; // the result box holds a check's lines
};

} // namespace sashmill
