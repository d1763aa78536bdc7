#pragma once
// File ▸ Page Setup, Print Preview and Print of the shell: the page setup of
// the active sheet in one dialog (paper, orientation, scaling, margins in
// centimetres, header and footer sections, print area and print titles), and
// the sheet's pages previewed or printed on the application's printer.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSpinBox;

namespace fx::excel {
class Worksheet;
}

namespace fx::shell {

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(excel::Worksheet *sheet, QWidget *parent = nullptr);
    // Writes the dialog's values into the sheet's page setup; false (after a
    // message) when one of them is refused.
    bool apply();
    // True when the dialog closed through its Print Preview button.
    bool previewAsked() const { return m_preview; }

private:
    excel::Worksheet *m_sheet;
    QRadioButton *m_portrait, *m_landscape, *m_zoomMode, *m_fitMode;
    QSpinBox *m_zoom, *m_wide, *m_tall;
    QComboBox *m_paper;
    QDoubleSpinBox *m_top, *m_bottom, *m_left, *m_right, *m_header, *m_footer;
    QLineEdit *m_headers[3], *m_footers[3];
    QLineEdit *m_area, *m_titleRows, *m_titleColumns;
    bool m_preview = false;
};

// Page Setup / Print Preview / Print on the active sheet of the application,
// with messages for what cannot be done. Each returns after its dialogs close.
void pageSetupOfActiveSheet(excel::Worksheet *sheet, QWidget *parent);
void printPreviewOfSheet(excel::Worksheet *sheet);
void printSheet(excel::Worksheet *sheet);

} // namespace fx::shell
