#include "common/vb.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
int argc = 1;
char arg0[] = "ui_tests";
char *argv[] = {arg0, nullptr};
// Only one QApplication may exist in the process, so it is made once, by the first test that calls
// this; argc and argv live at namespace scope because QApplication keeps referring to them.
QApplication &app()
{
    static QApplication a(argc, argv);
    return a;
}
} // namespace

TEST(ScriptedUi, AnswersFromTheQueueAndRecordsEveryCall)
{
    app();
    fx::ScopedScriptedUi s;
    // The three answers go to the next three questions in order: the message box, the input box
    // and the folder choice, which the cancel answer turns into "".
    s.ui.answer("No");
    s.ui.answer("旧表");
    s.ui.answerCancel();
    // In the transcript the CR LF line break reads as a literal backslash-n.
    EXPECT_EQ(fx::ui().messageBox("a\r\nb", "系统提示", fx::MsgButtons::YesNoCancel), fx::MsgAnswer::No);
    auto r = fx::ui().inputBox("请输入更改后的文件名", "系统提示", "门窗表1");
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.text, "旧表");
    EXPECT_EQ(fx::ui().browseFolder("请选择所需要的路径:"), "");
    EXPECT_TRUE(fx::ui().startProgram("/opt/fx/Barprint", {"/opt/fx/temp/temp.xxt"}));
    fx::ui().wait(2);
    // Starting a program and waiting take no answer, so the queue is empty here.
    EXPECT_FALSE(s.ui.unanswered());
    const QStringList expected = {
        "msgbox 系统提示 | a\\nb -> No",
        "inputbox 系统提示 | 请输入更改后的文件名 -> 旧表",
        "folder 请选择所需要的路径: -> <cancel>",
        "start /opt/fx/Barprint /opt/fx/temp/temp.xxt",
        "wait 2",
    };
    EXPECT_EQ(s.ui.transcript(), expected);
    // A question asked with nothing queued is what marks the script as unanswered.
    fx::ui().messageBox("q", "t", fx::MsgButtons::YesNo);
    EXPECT_TRUE(s.ui.unanswered());
}

// A key for an answer: Enter the default button (the box's text as it
// stands), Escape and the close box the button that declines (cancelled).
TEST(ScriptedUi, KeysAnswerAsThePersonsKeysDo)
{
    app();
    fx::ScopedScriptedUi s;
    // With MsgDefault::Second, Enter picks the second button: YesNo has the order Yes, No, so the
    // answer is No. Escape and Close give the declining button: No for YesNo, Cancel where there
    // is one, OK for OK alone and Abort for AbortRetryIgnore. Key names are matched without regard
    // to case.
    const struct {
        const char *key;
        fx::MsgButtons buttons;
        fx::MsgAnswer expected;
    } boxes[] = {
        {"Enter", fx::MsgButtons::YesNo, fx::MsgAnswer::No},        {"Escape", fx::MsgButtons::YesNo, fx::MsgAnswer::No},
        {"Close", fx::MsgButtons::YesNoCancel, fx::MsgAnswer::Cancel}, {"escape", fx::MsgButtons::OK, fx::MsgAnswer::OK},
        {"Close", fx::MsgButtons::AbortRetryIgnore, fx::MsgAnswer::Abort},
    };
    for (const auto &b : boxes) {
        s.ui.answer(QString::fromLatin1(b.key));
        EXPECT_EQ(fx::ui().messageBox("是否替换?", "系统提示", b.buttons, fx::MsgIcon::Question, fx::MsgDefault::Second),
                  b.expected)
            << b.key;
    }
    // Enter keeps the default text "0"; Escape and Close cancel and give empty text.
    for (const char *key : {"Enter", "Escape", "Close"}) {
        s.ui.answer(QString::fromLatin1(key));
        const fx::InputResult r = fx::ui().inputBox("请输入单价:", "系统提示", "0");
        EXPECT_EQ(r.cancelled, QByteArray(key) != "Enter") << key;
        EXPECT_EQ(r.text, QByteArray(key) == "Enter" ? QStringLiteral("0") : QString()) << key;
    }
    EXPECT_FALSE(s.ui.unanswered());
}

TEST(ScriptedUi, FormActionsSetControlsAndClick)
{
    app();
    fx::ScopedScriptedUi s;
    QDialog d;
    d.setObjectName("SetForm");
    auto *edit = new QLineEdit(&d);
    edit->setObjectName("Text1");
    auto *check = new QCheckBox(&d);
    check->setObjectName("Check1");
    auto *ok = new QPushButton(&d);
    ok->setObjectName("Command1");
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    s.ui.formSet("SetForm", "Text1", "6000");
    // The test expects the value "2" to leave the box partly checked.
    s.ui.formSet("SetForm", "Check1", "2");
    s.ui.formClick("SetForm", "Command1");
    EXPECT_EQ(fx::ui().execDialog(&d), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "6000");
    EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
    // Setting controls and clicking add no transcript lines; only the dialog's showing and closing
    // do.
    EXPECT_EQ(s.ui.transcript(), QStringList({"dialog SetForm shown", "dialog SetForm closed"}));

    // No actions queued: the dialog is closed as by its close box.
    EXPECT_EQ(fx::ui().execDialog(&d), QDialog::Rejected);
}

// A dialog that deletes itself when it closes is gone when execDialog
// returns, as after QDialog::exec, whether its button or its close box ended it.
TEST(ScriptedUi, ADialogDeletingItselfIsGoneWhenItsRunEnds)
{
    app();
    fx::ScopedScriptedUi s;
    for (const bool byButton : {true, false}) {
        // QPointer becomes null once WA_DeleteOnClose has deleted the dialog.
        QPointer<QDialog> d = new QDialog;
        d->setObjectName("inData");
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto *cancel = new QPushButton(d);
        cancel->setObjectName("Command4");
        QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
        if (byButton)
            s.ui.formClick("inData", "Command4");
        EXPECT_EQ(fx::ui().execDialog(d), QDialog::Rejected);
        EXPECT_TRUE(d.isNull()) << byButton;
    }
}

TEST(ScriptedUi, GuardShowsTheEscapedErrorAndGoesOn)
{
    app();
    fx::ScopedScriptedUi s;
    // guardHandler catches the VbError and reports it in one OK box, whose text must carry the
    // error's description.
    fx::guardHandler([] { throw fx::VbError::standard(11); });
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript()[0].contains("除数为零"));
}

// Programs with a window started while a command may still ask start after
// its questions, in order, when the outermost holder ends; a hidden program
// starts at once.
TEST(ScriptedUi, ProgramWindowsStartAfterTheQuestions)
{
    app();
    fx::ScopedScriptedUi s;
    s.ui.answer("Yes");
    {
        // Holders count up to 2 with the inner one; its end counts back down to 1 and starts
        // nothing. The hidden Platedoc starts at once, so it comes first. Only the outer holder's
        // end runs the kept starts, Plateprint then Barprint, after the box's answer.
        fx::ProgramStartsAfterQuestions outer;
        EXPECT_TRUE(fx::ui().startProgram("/opt/fx/Plateprint", {"plan.bxt"}, fx::WindowStyle::NormalFocus));
        EXPECT_TRUE(fx::ui().startProgram("/opt/fx/Platedoc", {}, fx::WindowStyle::Hide));
        {
            fx::ProgramStartsAfterQuestions inner;
            fx::ui().startProgram("/opt/fx/Barprint", {}, fx::WindowStyle::Maximized);
        }
        fx::ui().messageBox("覆盖?", "系统提示", fx::MsgButtons::YesNo);
    }
    EXPECT_EQ(s.ui.transcript(), (QStringList{"start /opt/fx/Platedoc", "msgbox 系统提示 | 覆盖? -> Yes",
                                              "start /opt/fx/Plateprint plan.bxt", "start /opt/fx/Barprint"}));
    // With no holder alive, a windowed program starts at once.
    fx::ui().startProgram("/opt/fx/Barprint", {}, fx::WindowStyle::NormalFocus);
    EXPECT_EQ(s.ui.transcript().last(), "start /opt/fx/Barprint");
}
