// A stand-in for the add-in's public class, built as libfenwright.so into a
// test's own install folder: its methods tell in message boxes what the macro
// handed over, so the end-to-end tests see the shell's side of a macro call.
#include "common/vb.h"
#include "platform/com/com.h"
#include "platform/excel/application.h"
#include "platform/excel/shape.h"
#include "platform/ui/ui_services.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace fx::excel;

QString describe(const QVariant &app, const QVariant &sheet, const QVariant &range, const QVariant &pt)
{
    auto *a = qobject_cast<Application *>(app.value<QObject *>());
    auto *s = qobject_cast<Worksheet *>(sheet.value<QObject *>());
    const Range r = range.value<Range>();
    return QStringLiteral("app=%1 sheet=%2 range=%3 pt=%4")
        .arg(a ? QStringLiteral("yes") : QStringLiteral("no"), s ? s->name() : QStringLiteral("none"),
             r.isNull() ? QStringLiteral("none") : r.address(), pt.toString());
}

class FakeMainSub : public QObject {
    Q_OBJECT
public:
    // Shows a small dialog; its button reports the text box.
    Q_INVOKABLE void MainShow(const QVariant &, const QVariant &)
    {
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("MainForm"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *text = new QLineEdit(&dialog);
        text->setObjectName(QStringLiteral("Text1"));
        auto *button = new QPushButton(QStringLiteral("确定"), &dialog);
        button->setObjectName(QStringLiteral("Command1"));
        layout->addWidget(text);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, &dialog, [&] {
            fx::ui().messageBox(QStringLiteral("Text1=") + text->text(), QStringLiteral("系统提示"));
            dialog.accept();
        });
        fx::ui().execDialog(&dialog);
    }
    Q_INVOKABLE void xcyh(const QVariant &app, const QVariant &sheet, const QVariant &range, const QVariant &pt)
    {
        fx::ui().messageBox(QStringLiteral("xcyh ") + describe(app, sheet, range, pt), QStringLiteral("系统提示"));
    }
    // Turns screen updating off and fails, as an unhandled error in a command does.
    Q_INVOKABLE void bcyh(const QVariant &app, const QVariant &, const QVariant &, const QVariant &)
    {
        qobject_cast<Application *>(app.value<QObject *>())->setScreenUpdating(false);
        throw fx::VbError(13, QStringLiteral("类型不匹配"));
    }
    Q_INVOKABLE void lcHzSheet(const QVariant &app, const QVariant &sheet, const QVariant &pt)
    {
        auto *a = qobject_cast<Application *>(app.value<QObject *>());
        fx::ui().messageBox(QStringLiteral("lcHzSheet %1 ScreenUpdating=%2")
                                .arg(describe(app, sheet, QVariant(), pt), a->screenUpdating() ? "True" : "False"),
                            QStringLiteral("系统提示"));
    }
    // Asks a question and reports the answer.
    Q_INVOKABLE void sysSet(const QVariant &)
    {
        const fx::MsgAnswer a = fx::ui().messageBox(QStringLiteral("保存设置吗?"), QStringLiteral("系统提示"), fx::MsgButtons::YesNo);
        fx::ui().messageBox(QStringLiteral("answer=") + fx::msgAnswerName(a), QStringLiteral("系统提示"));
    }
    Q_INVOKABLE void About() {}
    // Pastes the clipboard at the active sheet's selection and reports the picture pasted.
    Q_INVOKABLE void Indwg(const QVariant &app)
    {
        auto *a = qobject_cast<Application *>(app.value<QObject *>());
        a->activeSheet()->paste();
        auto *pic = qobject_cast<Shape *>(a->selection().value<QObject *>());
        fx::ui().messageBox(pic ? QStringLiteral("pasted %1 at %2 %3x%4")
                                      .arg(pic->name(), pic->topLeftCell().address(false, false))
                                      .arg(pic->width())
                                      .arg(pic->height())
                                : QStringLiteral("pasted no picture"),
                            QStringLiteral("系统提示"));
    }
    // Asks for a range (InputBox of type 8) and reports what came back.
    Q_INVOKABLE void chMyRange(const QVariant &app, const QVariant &)
    {
        auto *a = qobject_cast<Application *>(app.value<QObject *>());
        const QVariant v = a->inputBox(QStringLiteral("请选择区域"), QStringLiteral("系统提示"), QString(), 8);
        const Range r = v.value<Range>();
        fx::ui().messageBox(r.isNull() ? QStringLiteral("picked ") + v.toString()
                                       : QStringLiteral("picked %1 on %2").arg(r.address(), r.worksheet()->name()),
                            QStringLiteral("系统提示"));
    }
};

} // namespace

FX_COM_EXPORT_REGISTER(fx::com::registerClass(QStringLiteral("Fenwright.MainSub"), [] { return new FakeMainSub; });)

#include "fake_mainsub.moc"
