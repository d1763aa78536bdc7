#pragma once
// The quotation dialog "报价计算及输出" (bjForm) and the quotation preview
// window "报价结果显示" (bjShowForm). The dialog remembers its options in
// section cs1 of cs.ini; 计算报价 prices the hand-over data and shows the
// pages in the preview window, 输出Excel writes the price basis to a workbook.
#include "stockvault/core/quotation.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace fx::preview {
class Preview;
}

namespace stockvault {

class BjShowForm : public QWidget {
    Q_OBJECT
public:
    BjShowForm();
    ~BjShowForm() override;
    // Takes the preview component, places it in Picture1 and shows its pages.
    // A later quotation replaces the earlier one in the open window.
    void setPreview(std::unique_ptr<fx::preview::Preview> preview);
    fx::preview::Preview *MyPrint() const { return m_print.get(); }
    QWidget *picture() const { return m_picture; }

private:
    QWidget *m_picture;
    std::unique_ptr<fx::preview::Preview> m_print;
};

class BjForm : public QDialog {
    Q_OBJECT
public:
    // iniFile: the program folder's cs.ini. Loading restores section cs1.
    explicit BjForm(const QString &iniFile, QWidget *parent = nullptr);

    QuoteOptions options() const;
    void saveOptions() const;

    // 计算报价, 输出Excel, 关闭.
    void computeClick();
    void exportClick();
    void closeClick();

    void done(int result) override;

    // The user asked to reload the job after being told that another
    // program replaced the hand-over tables; the dialog has closed.
    bool reloadWanted() const { return m_reloadWanted; }

private:
    void restoreOptions();
    void applySignRule();
    // Runs the checks and the price prompts; nothing when the user stopped
    // (a message has been shown where one is due). First of all the
    // hand-over tables must still hold the job this program loaded
    // (`command` names the button in the message when they do not) and hold
    // windows with an area: 计算报价 (not forExport) for each quotation and
    // window (areaCheck), 输出Excel for each group it walks.
    // The export asks about items without a price, the quotation refuses them.
    std::optional<CategoryPrices> checkAndAsk(const QString &command, bool forExport);
    // Runs work where the hand-over tables must hold this program's job
    // (own_hand_over.h); false when they do not (the dialog closes when the
    // user asks to reload the job).
    bool ownHandOver(const QString &command, const std::function<void(fx::db::Connection &)> &work = {});
    void setBusy(bool busy, int maximum);
    // One step of the progress bar, drawn at once (the work gives the event loop no time).
    void stepProgress();

    QString m_ini;
    QLineEdit *m_text[9] = {};
    QRadioButton *m_option[6] = {};
    QCheckBox *m_check[5] = {};
    QProgressBar *m_bar = nullptr;
    QPushButton *m_command[4] = {};
    bool m_reloadWanted = false;
    // The loss texts as cs.ini held them at the opening, and the ones the
    // user has said 是 to pricing: a doubtful factor (lossDoubtful) is kept
    // for the next opening only once it has been confirmed.
    QString m_storedLoss[4];
    QString m_confirmedLoss[4];
};

} // namespace stockvault
