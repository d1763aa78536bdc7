// The sysInfo.ini catalogue, the value readings and the settings editor.
#include "test_support.h"
#include "host/testing/test_files.h"

#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/forms/set_form.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"
#include "platform/com/com.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include "common/gbk.h"
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

using namespace fenwright;

namespace {

// Fixture for the settings tests. Its helpers read keys through settingsCatalogue() and stored
// values through setting(), and the tests script the editor through s.ui before running it.
class Settings : public fwtest::FenwrightTest {
protected:
    void sysSet()
    {
        auto obj = newMainSub();
        // Runs the main object's "sysSet" method with the fixture's folder pt. Tests queue their
        // form actions and answers on s.ui before this call, and the dialog consumes them while it
        // is open.
        fx::com::callMethod(obj.get(), "sysSet", {pt});
    }
    // The catalogue keys of one editor page.
    QList<SettingKey> pageKeys(int page) const
    {
        QList<SettingKey> out;
        // A key belongs to a page only when its page caption is that tab's text and its section is
        // one the editor edits. Keys of other sections are never returned, even when their page
        // matches.
        for (const SettingKey &k : settingsCatalogue())
            if (k.page == editorPages().at(page) && editorSections().contains(k.section))
                out << k;
        return out;
    }
    // The value the round trip gives a key: check boxes flipped, the last
    // option button of each group chosen, texts replaced (with blanks).
    QString newValue(const SettingKey &k) const
    {
        // The value always differs from the stored one. A check box stored as "1" becomes "0", and
        // any other stored text becomes "1".
        switch (k.form) {
        case ValueForm::CheckBox: return setting(k.section, k.key) == "1" ? "0" : "1";
        // Only the last button of each group becomes "True". Choosing that button clears its
        // siblings, so the others are expected to read back "False".
        case ValueForm::OptionButton: return lastOfGroup(k) ? "True" : "False";
        // The blanks at both ends are deliberate. Reads trim them, so expected values are trimmed,
        // while the raw file check later looks for them unchanged.
        case ValueForm::Text: return k.key + QStringLiteral(" 路径 ");
        }
        // Reached only for a form value outside the three cases above.
        return {};
    }
    static bool lastOfGroup(const SettingKey &k)
    {
        // A group is the option buttons sharing a section and a frame. The last one is the one
        // with the greatest key by plain string comparison. For example, of chbl2, chbl3 and
        // chbl4, only chbl4 qualifies.
        for (const SettingKey &o : settingsCatalogue())
            if (o.section == k.section && o.frame == k.frame && o.form == ValueForm::OptionButton && o.key > k.key)
                return false;
        return true;
    }
};

TEST(SettingValues, TruthValuesAndBoxStatesAcceptOnlyTheirForms)
{
    struct Truth { const char *text; int expect; }; // -1: type mismatch
    // Truth values accept True and False in any case, or a number with surrounding blanks. Any
    // nonzero number is true, so "-1" and " 2 " both give true. Empty text, words such as "yes"
    // and partial numbers such as "1a" raise error 13.
    for (const Truth &t : {Truth{"True", 1}, {"false", 0}, {"TRUE", 1}, {"0", 0}, {"1", 1}, {"-1", 1}, {" 2 ", 1},
                           {"", -1}, {"yes", -1}, {"1a", -1}}) {
        SCOPED_TRACE(t.text);
        if (t.expect < 0) {
            try {
                truthValue(QString::fromUtf8(t.text));
                ADD_FAILURE();
            } catch (const fx::VbError &e) {
                EXPECT_EQ(e.number(), 13);
            }
        } else {
            EXPECT_EQ(truthValue(QString::fromUtf8(t.text)), bool(t.expect));
        }
    }
    struct Box { const char *text; int expect; }; // negative: the error number
    // Box states are 0, 1 or 2. "1.2" reads as 1. Empty text raises 13, while a truth word or a
    // number out of range raises 380.
    for (const Box &b : {Box{"0", 0}, {"1", 1}, {"2", 2}, {"1.2", 1}, {"", -13}, {"True", -380}, {"3", -380}, {"-1", -380}}) {
        SCOPED_TRACE(b.text);
        if (b.expect < 0) {
            try {
                boxState(QString::fromUtf8(b.text));
                ADD_FAILURE();
            } catch (const fx::VbError &e) {
                EXPECT_EQ(e.number(), -b.expect);
            }
        } else {
            EXPECT_EQ(boxState(QString::fromUtf8(b.text)), b.expect);
        }
    }
}

TEST_F(Settings, TheEditorHasOneControlPerKeyOfItsSectionsWithTheCatalogueCaption)
{
    state().pt = pt;
    SetForm form;
    QSet<QString> loaded, saved;
    // The editor's load order and its four pages' save orders must each cover exactly the
    // catalogue's editor keys. A key missing from either list, or an extra one, shows up as a set
    // difference at the end.
    for (const auto &[section, key] : SetForm::loadOrder())
        loaded << section + "/" + key;
    for (int p = 0; p < 4; ++p)
        for (const auto &[section, key] : SetForm::saveOrder(p))
            saved << section + "/" + key;
    QSet<QString> catalogue;
    for (const SettingKey &k : settingsCatalogue()) {
        if (!editorSections().contains(k.section))
            continue;
        catalogue << k.section + "/" + k.key;
        // Each control is found by its key as object name, and its parent group box must carry the
        // catalogue's frame caption.
        QWidget *w = form.findChild<QWidget *>(k.key);
        ASSERT_TRUE(w) << k.key.toStdString();
        auto *frame = qobject_cast<QGroupBox *>(w->parentWidget());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->title(), k.frame);
        switch (k.form) {
        case ValueForm::CheckBox: EXPECT_EQ(qobject_cast<QCheckBox *>(w)->text(), k.caption); break;
        case ValueForm::OptionButton: EXPECT_EQ(qobject_cast<QRadioButton *>(w)->text(), k.caption); break;
        case ValueForm::Text: EXPECT_TRUE(qobject_cast<QLineEdit *>(w)); break;
        }
    }
    // The count pins the catalogue's editor keys at 75, so adding or dropping a key has to update
    // this number.
    EXPECT_EQ(catalogue.size(), 75);
    EXPECT_EQ(loaded, catalogue);
    EXPECT_EQ(saved, catalogue);
    EXPECT_EQ(form.windowTitle(), "选项设置");
    QStringList tabs;
    for (int i = 0; i < form.SSTab1->count(); ++i)
        tabs << form.SSTab1->tabText(i);
    EXPECT_EQ(tabs, editorPages());
    EXPECT_EQ(form.Command4->text(), "确 定");
    EXPECT_EQ(form.Command5->text(), "关 闭");
    EXPECT_EQ(form.Command6->text(), "..");
}

TEST_F(Settings, TheAreaSwitchesCarryTheCaptionsOfTheCellsTheyWrite)
{
    // Quantity entry writes slsr2 into S2 and slsr3 into T2; a page of the
    // sample job names those cells in its first row.
    fx::excel::Application app;
    fx::excel::Worksheet *page = app.workbooks()->open(fx::shelltest::sampleJob())->sheet(1);
    // S1 and T1 are the cells the quantity entry's slsr2 and slsr3 switches write under. Their
    // captions must match these headings.
    EXPECT_EQ(page->range("S1").value().toString(), "洞口面积");
    EXPECT_EQ(page->range("T1").value().toString(), "铝框面积");
    state().pt = pt;
    SetForm form;
    const QStringList captions{form.findChild<QCheckBox *>("slsr1")->text(), form.findChild<QCheckBox *>("slsr2")->text(),
                               form.findChild<QCheckBox *>("slsr3")->text()};
    EXPECT_EQ(captions, (QStringList{"门窗数量", "洞口面积", "铝框面积"}));
}

TEST_F(Settings, TheShippedFileHoldsEveryKeyInItsForm)
{
    const QString shipped = QStringLiteral(FX_INSTALL_DIR);
    for (const SettingKey &k : settingsCatalogue()) {
        SCOPED_TRACE(k.section.toStdString() + "/" + k.key.toStdString());
        const QString v = readSetting(shipped, k.section, k.key);
        switch (k.form) {
        case ValueForm::CheckBox: EXPECT_TRUE(v == "0" || v == "1") << v.toStdString(); break;
        case ValueForm::OptionButton: EXPECT_TRUE(v == "True" || v == "False") << v.toStdString(); break;
        case ValueForm::Text: {
            QString raw;
            fx::readGbkFile(settingsPath(shipped), raw);
            // A text key may hold an empty value, so its presence is checked on the raw file. The
            // regex requires "key=" at the start of a line, ignoring case.
            EXPECT_TRUE(raw.contains(QRegularExpression("(^|\\n)" + k.key + "=", QRegularExpression::CaseInsensitiveOption)));
            break;
        }
        }
    }
    // At most one option button of a group is set.
    QMap<QString, int> set;
    for (const SettingKey &k : settingsCatalogue())
        if (k.form == ValueForm::OptionButton && readSetting(shipped, k.section, k.key) == "True")
            ++set[k.section + "/" + k.frame + "/" + k.key.left(k.key.size() - 1)];
    for (auto it = set.begin(); it != set.end(); ++it)
        EXPECT_LE(it.value(), 1) << it.key().toStdString();
    // The editor and the control panel open on it.
    state().pt = shipped;
    SetForm editor;
    EXPECT_NO_THROW(editor.load());
}

TEST_F(Settings, RoundTripOfEveryKeyThroughTheEditor)
{
    QMap<QString, QString> expected;
    for (const SettingKey &k : settingsCatalogue())
        if (editorSections().contains(k.section))
            expected[k.section + "/" + k.key] = newValue(k).trimmed(); // reads are trimmed
    const QStringList others = {"Option1/auto", "Option1/star", "Option1/end", "Option1/step", "Option2/blf",
                                "cs4/Txt2", "cs1/Check1", "cs6/op2"};
    QMap<QString, QString> before;
    for (const QString &o : others)
        before[o] = setting(o.section('/', 0, 0), o.section('/', 1));

    // Each page: change every control, press OK while the page is shown.
    for (int p = 0; p < 4; ++p) {
        // The tab is selected first because OK is pressed while that page is shown, and every page
        // must still be saved.
        s.ui.formSet("SetForm", "SSTab1", editorPages().at(p));
        for (const SettingKey &k : pageKeys(p))
            if (k.form != ValueForm::OptionButton || lastOfGroup(k))
                s.ui.formSet("SetForm", k.key, newValue(k));
        s.ui.formClick("SetForm", "Command4");
    }
    s.ui.formClick("SetForm", "Command5");
    sysSet();
    // Every queued action and answer must have been consumed. Otherwise the transcript is printed
    // to show where the dialog stopped.
    EXPECT_FALSE(s.ui.unanswered()) << s.ui.transcript().join("\n").toStdString();

    for (const SettingKey &k : settingsCatalogue()) {
        if (editorSections().contains(k.section)) {
            EXPECT_EQ(setting(k.section, k.key), expected[k.section + "/" + k.key])
                << k.section.toStdString() << "/" << k.key.toStdString();
        }
    }
    // Text boxes are written with their blanks.
    QString raw;
    fx::readGbkFile(ini(), raw);
    // The raw GBK file line must end in CRLF with the text's blanks intact.
    EXPECT_TRUE(raw.contains("lccd=lccd 路径 \r\n"));
    // Keys of other deliverables and other sections are untouched.
    for (const QString &o : others)
        EXPECT_EQ(setting(o.section('/', 0, 0), o.section('/', 1)), before[o]) << o.toStdString();

    // Opening again loads what was saved.
    state().pt = pt;
    SetForm again;
    again.load();
    for (const SettingKey &k : settingsCatalogue()) {
        if (!editorSections().contains(k.section))
            continue;
        const QString want = expected[k.section + "/" + k.key];
        // A fresh form loads from the same folder. Each control must show the value that was
        // written: checked for "1", selected for "True", or the text as it was trimmed.
        QWidget *w = again.control(k.key);
        if (auto *cb = qobject_cast<QCheckBox *>(w))
            EXPECT_EQ(cb->checkState(), want == "1" ? Qt::Checked : Qt::Unchecked) << k.key.toStdString();
        else if (auto *rb = qobject_cast<QRadioButton *>(w))
            EXPECT_EQ(rb->isChecked(), want == "True") << k.key.toStdString();
        else
            EXPECT_EQ(qobject_cast<QLineEdit *>(w)->text(), want) << k.key.toStdString();
    }
}

TEST_F(Settings, OkSavesEveryPageAndKeepsTheDialogOpen)
{
    setSetting("Option1", "lcYh2", "0");
    setSetting("Option1", "lccd", "6000");
    setSetting("Option2", "blYh1", "0");
    setSetting("Option4", "mcb4", "0");
    setSetting("Option4", "gs1", "1");
    s.ui.formSet("SetForm", "SSTab1", "优化设置");
    s.ui.formSet("SetForm", "lcYh2", "1");
    s.ui.formSet("SetForm", "lccd", "abc");
    s.ui.formSet("SetForm", "SSTab1", "其它选项");
    s.ui.formSet("SetForm", "mcb4", "1");
    s.ui.formSet("SetForm", "gs3", "2");
    // OK is pressed twice to show the dialog stays open after OK. The gs1 change made after the
    // last OK is then lost when the dialog closes.
    s.ui.formClick("SetForm", "Command4");
    s.ui.formClick("SetForm", "Command4");
    s.ui.formSet("SetForm", "gs1", "0");
    sysSet(); // closed as by its close box: the last change is dropped
    // The page no longer in view is saved with the one shown.
    EXPECT_EQ(setting("Option1", "lcYh2"), "1");
    EXPECT_EQ(setting("Option1", "lccd"), "abc");
    EXPECT_EQ(setting("Option2", "blYh1"), "0");
    EXPECT_EQ(setting("Option4", "mcb4"), "1");
    // The value 2 is the partially checked state of a check box, and saving keeps it as 2 rather
    // than folding it to 1.
    EXPECT_EQ(setting("Option4", "gs3"), "2"); // the greyed state is kept
    EXPECT_EQ(setting("Option4", "gs1"), "1");
    EXPECT_EQ(transcript(), (QStringList{"dialog SetForm shown", "dialog SetForm closed"}));

}

TEST_F(Settings, FolderButtonsReplaceTheFolderOnlyWhenOneIsChosen)
{
    setSetting("Option", "Text2", "/old/db");
    s.ui.formClick("SetForm", "Command2");
    // Cancelling the folder chooser must leave Text2 as it was. Only the chosen folder for
    // Command6 replaces Text4.
    s.ui.answerCancel();
    s.ui.formClick("SetForm", "Command6");
    s.ui.answer("/srv/输出");
    s.ui.formClick("SetForm", "Command4");
    sysSet();
    EXPECT_EQ(setting("Option", "Text2"), "/old/db");
    EXPECT_EQ(setting("Option", "Text4"), "/srv/输出");
    EXPECT_TRUE(transcript().contains("folder 请选择所需要的路径: -> <cancel>"));
}

TEST_F(Settings, AKeyThatDoesNotFitItsControlFailsTheLoad)
{
    struct Case {
        const char *section;
        const char *key;
        const char *value; // nullptr: the key is missing
        int error;         // 0: the dialog opens
    };
    // These cases cover a key that is missing, a value of the wrong form, and values that are
    // accepted. A check box rejects "True" and "3" but takes "2". An option button takes "1" as a
    // truth value. A missing text key such as blmc still lets the dialog open.
    const Case cases[] = {
        {"Option", "lcHz1", nullptr, 13},   {"Option", "lcHz1", "True", 380}, {"Option", "lcHz1", "3", 380},
        {"Option", "lcHz1", "2", 0},        {"Option3", "chlc2", "True", 0}, {"Option3", "chlc2", "1", 0},
        {"Option3", "chlc2", "", 13},       {"Option4", "gs11", nullptr, 13}, {"Option2", "blmc", nullptr, 0},
        {"Option3", "chbl4", "是", 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "<missing>"));
        // Each case starts from fresh settings so that an earlier case's change cannot leak into
        // it.
        fwtest::writeFreshSettings(pt);
        if (c.value)
            setSetting(c.section, c.key, QString::fromUtf8(c.value));
        else
            removeSetting(c.section, c.key);
        s.ui.clearTranscript();
        int error = 0;
        QString text;
        try {
            sysSet();
        } catch (const fx::VbError &e) {
            error = e.number();
            text = e.description();
        }
        EXPECT_EQ(error, c.error);
        if (c.error) {
            // The message names the file, the section and the key.
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(ini()))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("[%1] 的 %2").arg(c.section, c.key))) << text.toStdString();
        }
        // A failed load shows no dialog, so its transcript is empty. Either way, no form is left
        // registered in the shared state.
        EXPECT_EQ(transcript().isEmpty(), c.error != 0);
        EXPECT_FALSE(state().SetForm);
    }

    // Without a settings file the load fails at the first check box.
    QFile::remove(ini());
    try {
        sysSet();
        ADD_FAILURE();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
    // The failed load must not create the settings file as a side effect.
    EXPECT_FALSE(QFile::exists(ini()));
}

TEST_F(Settings, LoadRestoresEachFormOfValue)
{
    setSetting("Option", "lcHz2", "2");
    setSetting("Option3", "chbl3", "True");
    // With both chbl3 and chbl4 stored as True, loading in catalogue order leaves only chbl4
    // selected.
    setSetting("Option3", "chbl4", "True"); // the later of two set buttons wins
    // The blanks around the stored value are trimmed when loaded, so the box shows "4.5".
    setSetting("Option1", "lcjf", "  4.5  ");
    state().pt = pt;
    SetForm f;
    f.load();
    EXPECT_EQ(qobject_cast<QCheckBox *>(f.control("lcHz2"))->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(qobject_cast<QRadioButton *>(f.control("chbl2"))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton *>(f.control("chbl3"))->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton *>(f.control("chbl4"))->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit *>(f.control("lcjf"))->text(), "4.5");
}

} // namespace
