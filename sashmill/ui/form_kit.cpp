#include "sashmill/ui/form_kit.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QWidget>

namespace sashmill {

int px(int twips) { return (twips + 7) / 15; }

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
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

} // namespace sashmill
