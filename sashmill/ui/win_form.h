#pragma once
// winForm "风荷载及玻璃计算": where the window stands and what glass it has;
// runs the wind load and the glass check and goes on to the member check.
#include "sashmill/core/glass_check.h"
#include "sashmill/core/strength_db.h"
#include "sashmill/core/wind_load.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace sashmill {

class WinForm : public QWidget {
    Q_OBJECT
public:
    explicit WinForm(QWidget *parent = nullptr);

    WindInputs windInputs() const;
    GlassInputs glassInputs() const;

private:
    void load();
    void regionPicked();
    void cityPicked();
    void glassClassPicked();
    void calculate();
    void nextStep();
    void quit();
    void saveInputs();
    void restoreInputs();

    StrengthDb m_db;
    QComboBox *m_combo[9] = {};    // ComboBox1 … ComboBox8
    QLineEdit *m_text[6] = {};     // TextBox1 … TextBox5
    QRadioButton *m_option[3] = {}; // RadioButton1, RadioButton2
    QPlainTextEdit *m_result = nullptr; // TextBox6
    QPushButton *m_calc = nullptr, *m_next = nullptr, *m_quit = nullptr;
    bool m_filling = false;
};

} // namespace sashmill
