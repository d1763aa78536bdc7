#pragma once
// Shared set-up of the handbook's window tests: an application object, a
// program folder holding copies of the shipped data files, and helpers to
// find groups, items and controls.
#include "alloydex/ui/catalog_dialogs.h"
#include "alloydex/ui/draw_grid.h"
#include "alloydex/ui/grid_functions.h"
#include "alloydex/ui/group_bar.h"
#include "alloydex/ui/main_window.h"
#include "alloydex/ui/texts.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace alloydex::test {

inline QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "alloydex_ui_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// A fresh program folder named after the running test, with the shipped
// system data file and an empty user data file; returns the program path.
inline QString programFolder(bool withUserFile = true)
{
    app();
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir = QStringLiteral(FX_TEST_TMP "/alloydex_ui/%1_%2")
                            .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/Alloydex.Dat"), dir + QStringLiteral("/Alloydex.Dat"));
    if (withUserFile)
        QFile::copy(QStringLiteral(FX_INSTALL_DIR "/Client.Dat"), dir + QStringLiteral("/Client.Dat"));
    return dir + QStringLiteral("/Alloydex");
}

inline int groupOf(const GroupBar &bar, const QString &caption) { return bar.findGroup(caption); }

inline int itemOf(const GroupBar &bar, int g, const QString &caption)
{
    for (int i = 0; i < bar.itemCount(g); ++i)
        if (bar.itemCaption(g, i) == caption)
            return i;
    return -1;
}

// Clicks the item of a group by captions, as a user does: a closed group is
// opened first by a click on its caption. False when there is no such item.
inline bool clickItem(TfrmMetalManual &w, const QString &group, const QString &item)
{
    const int g = groupOf(*w.RzGroupBar, group);
    const int i = itemOf(*w.RzGroupBar, g, item);
    if (g < 0 || i < 0)
        return false;
    if (!w.RzGroupBar->isOpen(g))
        w.RzGroupBar->groupCaptionBar(g)->click();
    w.RzGroupBar->clickItem(g, i);
    return true;
}

inline void pressKey(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

inline void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text)
        pressKey(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : (c == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_A),
                 QString(c));
}

inline bool contains(const QStringList &transcript, const QString &line) { return transcript.contains(line); }

inline QString info(const QString &text, const QString &answer = QStringLiteral("OK"))
{
    return QStringLiteral("msgbox 信息提示 | %1 -> %2").arg(text, answer);
}

// Adds a user category through its dialog.
inline void addCategory(TfrmMetalManual &w, fx::ScriptedUi &ui, const QString &name)
{
    ui.formSet(QStringLiteral("frmAddmetaltype"), QStringLiteral("edtType"), name);
    ui.formClick(QStringLiteral("frmAddmetaltype"), QStringLiteral("btnOk"));
    w.sdhhf1Click();
}

// Adds a user sub-item table through its dialog.
inline void addSubItem(TfrmMetalManual &w, fx::ScriptedUi &ui, const QString &category, const QString &name,
                       const QString &type, const QString &density)
{
    const QString f = QStringLiteral("frmzimu");
    ui.formSet(f, QStringLiteral("edtName"), name);
    ui.formSet(f, QStringLiteral("cbbParent"), category);
    ui.formSet(f, QStringLiteral("cbbType"), type);
    ui.formSet(f, QStringLiteral("edtDensity"), density);
    ui.formClick(f, QStringLiteral("btnOk"));
    w.sds1Click();
}

// A user profile type with the given formula and parameters (name, caption).
inline TshMatelType *addUserType(TfrmMetalManual &w, const QString &name, const QString &formula,
                                 const QList<QPair<QString, QString>> &params)
{
    auto t = std::make_unique<TshMatelType>();
    t->System = 0;
    t->Name = G(name);
    TshFormula *f = t->Formulas.Add(std::make_unique<TshFormula>());
    f->Text = G(formula);
    for (const auto &p : params) {
        TVariable *v = f->Calculator.Variables.Add();
        v->SetName(G(p.first));
        v->Caption = G(p.second);
        v->SetValue(Variant::real(0));
    }
    return w.Data.UserTypes->Add(std::move(t));
}

} // namespace alloydex::test
