/*
 * Builds a tabbed editor with one tab per editor page, grouping each catalogue key's control into
 * framed boxes, and moves values between those controls and the settings of state().pt. The
 * constructor records every control by key in m_controls. load and saveAllPages then walk fixed
 * key lists and choose the read or the write by the control's type. Text keys of section Option
 * get a browse button that fills the field with a chosen folder.
 */
#include "set_form.h"

#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace fenwright {

namespace {

using KeyList = QList<std::pair<QString, QString>>;

// Appends stem plus each number with both ends included: stem Text, 1 to 4 gives Text1, Text2,
// Text3 and Text4.
void series(KeyList &out, const QString &section, const QString &stem, int from, int to)
{
    for (int i = from; i <= to; ++i)
        out.append({section, stem + QString::number(i)});
}

void keys(KeyList &out, const QString &section, const QStringList &names)
{
    for (const QString &n : names)
        out.append({section, n});
}

} // namespace

KeyList SetForm::loadOrder()
{
    // As the pages save them, except that section "Option3" is read in its own order.
    KeyList k = saveOrder(0) + saveOrder(1);
    // Option3 is read chdy first, then chlc, chpj, slsr and chbl, while saveOrder(2) writes chdy
    // after slsr. Page 2's own list is not used here.
    series(k, "Option3", "chdy", 1, 6);
    series(k, "Option3", "chlc", 1, 3);
    series(k, "Option3", "chpj", 1, 3);
    series(k, "Option3", "slsr", 1, 3);
    series(k, "Option3", "chbl", 1, 4);
    return k + saveOrder(3);
}

KeyList SetForm::saveOrder(int page)
{
    KeyList k;
    switch (page) {
    case 0:
        series(k, "Option", "Text", 1, 4);
        series(k, "Option", "lcHz", 1, 3);
        series(k, "Option", "pjHz", 1, 4);
        break;
    case 1:
        series(k, "Option1", "lcYh", 1, 6);
        keys(k, "Option1", {"lccd", "lcjf", "lcyl", "lclt"});
        series(k, "Option2", "blYh", 1, 7);
        keys(k, "Option2", {"blmc", "blys", "blhd", "blh", "blw"});
        break;
    case 2:
        series(k, "Option3", "chlc", 1, 3);
        series(k, "Option3", "chpj", 1, 3);
        series(k, "Option3", "slsr", 1, 3);
        series(k, "Option3", "chdy", 1, 6);
        series(k, "Option3", "chbl", 1, 4);
        break;
    case 3:
        series(k, "Option4", "mcb", 1, 9);
        series(k, "Option4", "sl", 1, 3);
        series(k, "Option4", "gs", 1, 11);
        break;
    // Any other page has no keys, so saving it writes nothing.
    default: break;
    }
    return k;
}

SetForm::SetForm() : FormBase(QStringLiteral("SetForm"))
{
    setWindowTitle(QStringLiteral("选项设置"));
    auto *outer = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(SSTab1);

    QMap<QString, QPushButton *> browseButtons;
    const QStringList sections = editorSections();
    for (const QString &pageCaption : editorPages()) {
        auto *page = new QWidget(SSTab1);
        auto *pageLayout = new QGridLayout(page);
        QMap<QString, QGroupBox *> frames;
        QMap<QString, QGridLayout *> frameLayouts;
        // A key whose page is not this tab, or whose section is not an editor section, gets no
        // control.
        for (const SettingKey &k : settingsCatalogue()) {
            if (k.page != pageCaption || !sections.contains(k.section))
                continue;
            QGroupBox *frame = frames.value(k.frame);
            if (!frame) {
                frame = new QGroupBox(k.frame, page);
                // Up to three frames side by side; the folder frame spans the page.
                const bool workPage = pageCaption == editorPages().first();
                // On the first page the folder frame takes row 0, so n leaves it out. With one
                // frame made, the next frame goes to row 1, column 0, and the frame after three
                // others goes to row 2, column 0. On other pages the fourth frame goes to row 1,
                // column 0.
                const int n = int(frames.size()) - (workPage ? 1 : 0);
                // The full-width span is set only when Text1 is the key that creates its frame; a
                // frame begun by another key is placed in the grid instead.
                if (k.key == QLatin1String("Text1"))
                    pageLayout->addWidget(frame, 0, 0, 1, 3);
                else
                    pageLayout->addWidget(frame, n / 3 + (workPage ? 1 : 0), n % 3);
                frames.insert(k.frame, frame);
                frameLayouts.insert(k.frame, new QGridLayout(frame));
            }
            QGridLayout *fl = frameLayouts.value(k.frame);
            // Each key takes the next free row of its frame, so the controls stand in catalogue
            // order.
            const int row = fl->rowCount();
            QWidget *w = nullptr;
            switch (k.form) {
            case ValueForm::CheckBox:
                w = new QCheckBox(k.caption, frame);
                fl->addWidget(w, row, 0, 1, 3);
                break;
            case ValueForm::OptionButton:
                w = new QRadioButton(k.caption, frame);
                fl->addWidget(w, row, 0, 1, 3);
                break;
            case ValueForm::Text: {
                fl->addWidget(new QLabel(k.caption, frame), row, 0);
                auto *edit = new QLineEdit(frame);
                fl->addWidget(edit, row, 1);
                w = edit;
                // Only text keys of section Option get a browse button, and the picker loop below
                // looks up Text1 to Text4 among them.
                if (k.section == QLatin1String("Option")) {
                    auto *b = new QPushButton(QStringLiteral(".."), frame);
                    b->setAutoDefault(false);
                    b->setFixedWidth(32);
                    fl->addWidget(b, row, 2);
                    browseButtons.insert(k.key, b);
                }
                break;
            }
            }
            w->setObjectName(k.key);
            // load, saveAllPages and browse find controls through this map; a key listed twice
            // keeps the later control.
            m_controls.insert(k.key, w);
        }
        // A stretch row below the last row keeps the controls at the top of each frame and the
        // frames at the top of the page.
        for (QGridLayout *fl : frameLayouts)
            fl->setRowStretch(fl->rowCount(), 1);
        pageLayout->setRowStretch(pageLayout->rowCount(), 1);
        SSTab1->addTab(page, pageCaption);
    }

    // Text4's button is named Command6, because Command4 is the OK button.
    const std::pair<QString, QPushButton **> pickers[] = {
        {QStringLiteral("Text1"), &Command1}, {QStringLiteral("Text2"), &Command2},
        {QStringLiteral("Text3"), &Command3}, {QStringLiteral("Text4"), &Command6}};
    const QString pickerNames[] = {QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Command3"),
                                   QStringLiteral("Command6")};
    for (int i = 0; i < 4; ++i) {
        QPushButton *b = browseButtons.value(pickers[i].first);
        b->setObjectName(pickerNames[i]);
        *pickers[i].second = b;
        const QString key = pickers[i].first;
        // The key is captured by value, so each button browses into its own field.
        connect(b, &QPushButton::clicked, this, [this, key] { browse(key); });
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Command4 = new QPushButton(QStringLiteral("确 定"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    Command5 = new QPushButton(QStringLiteral("关 闭"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setAutoDefault(false);
    buttons->addWidget(Command4);
    buttons->addWidget(Command5);
    outer->addLayout(buttons);

    // OK only saves, and the dialog stays open.
    connect(Command4, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { saveAllPages(); }); });
    // Close is the cancel button: Esc rejects the dialog, which unloads it too.
    connect(Command5, &QPushButton::clicked, this, [this] { unloadForm(); });
}

void SetForm::load()
{
    const QString pt = state().pt;
    // Keys are read in loadOrder, and the control's type picks the reader: box state for check
    // boxes, true or false for option buttons, and plain text for line edits. A key with no
    // control is skipped.
    for (const auto &[section, key] : loadOrder()) {
        QWidget *w = m_controls.value(key);
        if (auto *cb = qobject_cast<QCheckBox *>(w))
            setBoxState(cb, readBoxSetting(pt, section, key));
        else if (auto *rb = qobject_cast<QRadioButton *>(w))
            setOptionState(rb, readTruthSetting(pt, section, key));
        else if (auto *le = qobject_cast<QLineEdit *>(w))
            fx::setBoxText(le, readSetting(pt, section, key));
    }
}

void SetForm::saveAllPages()
{
    // Every page is written, in page order: a change typed on a page that is
    // not in view when OK is pressed is stored too, as the manual says.
    const QString pt = state().pt;
    // Each tab's keys come from saveOrder of its tab index, written in tab order.
    for (int page = 0; page < SSTab1->count(); ++page)
        for (const auto &[section, key] : saveOrder(page)) {
            QWidget *w = m_controls.value(key);
            QString value;
            if (auto *cb = qobject_cast<QCheckBox *>(w))
                value = QString::number(boxValue(cb));
            else if (auto *rb = qobject_cast<QRadioButton *>(w))
                value = optionText(rb);
            else if (auto *le = qobject_cast<QLineEdit *>(w))
                value = le->text();
            // A key with no control is still written, with an empty value.
            writeSetting(pt, section, key, value);
        }
}

void SetForm::browse(const QString &key)
{
    const QString folder = fx::ui().browseFolder(QStringLiteral("请选择所需要的路径:"));
    // An empty folder leaves the field as it was.
    if (!folder.isEmpty())
        fx::setBoxText(static_cast<QLineEdit *>(m_controls.value(key)), folder);
}

} // namespace fenwright
