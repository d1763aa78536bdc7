#pragma once
// xlForm, "料单信息": the header fields of a new cutting-list page. Its pick
// lists come from the template library xltDb.mdb (TemplateLibrary). "确 定"
// only hides it, so it stays loaded and offers the texts last entered at its
// next showing; closed by its close box it is unloaded, and reading it again
// loads it afresh.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace fx::excel {
class Worksheet;
}

namespace cutledger {

class xlForm : public QDialog {
    Q_OBJECT
public:
    explicit xlForm(QWidget *parent = nullptr);

    // Form_Load: empty lists and fields ("1" in the count), then the three pick
    // lists. A library that cannot be opened or read raises VbError.
    void Form_Load();

    struct Fields {
        QString project, series, colour, windowNumber, count, drawingNumber;
    };
    Fields fields() const;

    QComboBox *Combo1, *Combo2, *Combo3;
    QLineEdit *Text1, *Text2, *Text3;
};

// Shows the module's one xlForm modally (loaded on first use) and gives its
// fields; a dialog closed by its close box is unloaded and loaded afresh for
// the reading, without being shown.
xlForm::Fields askPageInformation();
// Writes the fields into the header cells of the page whose first row is
// pageFirstRow: series, window number, count, colour, project, window number
// again and drawing number, in this order.
void writePageInformation(fx::excel::Worksheet *sheet, int pageFirstRow, const xlForm::Fields &f);
// Unloads the module's xlForm (as when the application ends).
void unloadPageInformation();

} // namespace cutledger
