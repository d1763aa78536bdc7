#pragma once
// xcForm "型材管理": the profile library, table xc of the strength database.
#include "sashmill/core/strength_db.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sashmill {

class XcForm : public QWidget {
    Q_OBJECT
public:
    explicit XcForm(QWidget *parent = nullptr);
    QString loadedSeries() const { return m_loadedSeries; }
    QString loadedNumber() const { return m_loadedNumber; }

private:
    void load();
    void seriesPicked();
    void numberPicked();
    void measureSection();
    void addProfile();
    void modifyProfile();
    void deleteProfile();
    void closeForm();
    QStringList boxValues() const; // positions 2 … 16
    QByteArray picture() const;
    void showSectionPicture(); // the picture file into Image1; 481 when it is no picture
    bool stored(const QString &series, const QString &number);

    StrengthDb m_db;
    QComboBox *m_combo[3] = {};
    QLineEdit *m_text[16] = {};
    QLabel *m_image = nullptr;
    QPushButton *m_button[6] = {};
    QString m_loadedSeries, m_loadedNumber;
    bool m_filling = false;
    // The picture Image1 shows, kept when a profile is shown or a section
    // measured: the member form writes the same picture file, so the file
    // may hold another section's picture when the profile is stored.
    QByteArray m_shownPicture;
};

} // namespace sashmill
