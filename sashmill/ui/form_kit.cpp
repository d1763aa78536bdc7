#include "sashmill/ui/form_kit.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace sashmill {

int px(int twips) { return (twips + 7) / 15; }

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, int left, int top, int width, int height)
{
    auto *lb = new QLabel(text, parent);
    lb->setObjectName(name);
    place(lb, left, top, width, height);
    return lb;
}

QGroupBox *addFrame(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width, int height)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    place(frame, left, top, width, height);
    return frame;
}

QComboBox *addCombo(QWidget *parent, const QString &name, int left, int top, int width)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    place(c, left, top, width, 300);
    return c;
}

void onPick(QComboBox *combo, QObject *context, const bool &filling, const std::function<void()> &action)
{
    QObject::connect(combo, &QComboBox::currentIndexChanged, context, [&filling, action](int index) {
        if (!filling && index >= 0)
            fx::guardHandler(action);
    });
}

void showLines(QPlainTextEdit *box, QString text)
{
    box->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void SelectAllLineEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    setSelection(0, int(text().size()));
}

void showCurrentError(const QString &description)
{
    fx::ui().messageBox(QStringLiteral("当前错误:") + description, QStringLiteral("系统提示"), fx::MsgButtons::OK,
                        fx::MsgIcon::Exclamation);
}

void trapErrors(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const fx::VbError &e) {
        showCurrentError(e.description());
    } catch (const std::exception &e) {
        showCurrentError(QString::fromLocal8Bit(e.what()));
    }
}

bool StepRunner::run(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const fx::VbError &e) {
        m_last = e.description();
    } catch (const std::exception &e) {
        m_last = QString::fromLocal8Bit(e.what());
    }
    return false;
}

void StepRunner::report() const
{
    if (!m_last.isEmpty())
        showCurrentError(m_last);
}

} // namespace sashmill
