/*
 * Shared helpers build forms from design positions in twips: px converts to pixels, place sets
 * geometry, and the add functions create named controls inside a parent. Anchors filters its
 * form's resize events and recomputes each registered control from the geometry it had when added.
 * trapErrors and StepRunner catch VbError and std::exception and show the text through
 * showCurrentError.
 */
#include "sashmill/ui/form_kit.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace sashmill {

// At 15 twips per pixel, adding 7 rounds to the nearest pixel: 247 twips gives 254 / 15 = 16, and
// 248 gives 255 / 15 = 17.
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
    // filling is captured by reference and read at signal time, so the caller's flag must outlive
    // the connection. Setting it around programmatic fills suppresses the action, and index -1
    // from clearing is ignored.
    QObject::connect(combo, &QComboBox::currentIndexChanged, context, [&filling, action](int index) {
        if (!filling && index >= 0)
            fx::guardHandler(action);
    });
}

void showLines(QPlainTextEdit *box, QString text)
{
    box->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QLabel *addUnit(QLineEdit *box, int number, const QString &unit)
{
    auto *lb = new QLabel(unit, box->parentWidget());
    lb->setObjectName(QStringLiteral("Unit%1").arg(number));
    const QRect g = box->geometry();
    // The label starts five pixels after the box's last pixel column and has the box's height.
    lb->setGeometry(g.right() + 5, g.y(), lb->sizeHint().width(), g.height());
    return lb;
}

void adjust(QWidget *w, int dx, int dy, int dw, int dh)
{
    const QRect g = w->geometry();
    w->setGeometry(g.x() + dx, g.y() + dy, g.width() + dw, g.height() + dh);
}

// m_design is the size at construction, so the form must already have its final design size.
Anchors::Anchors(QWidget *form) : QObject(form), m_form(form), m_design(form->size())
{
    form->installEventFilter(this);
}

void Anchors::add(QWidget *control, int edges) { m_items.push_back({control, control->geometry(), edges}); }

bool Anchors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form && event->type() == QEvent::Resize) {
        // Shrinking below the design size moves nothing. For example, a design width of 720 and a
        // form width of 800 give dx = 80, which shifts Right controls and widens Width controls by
        // 80 pixels. Every resize starts again from the design rectangles, so changes never add
        // up.
        const int dx = std::max(0, m_form->width() - m_design.width()), dy = std::max(0, m_form->height() - m_design.height());
        for (const Item &i : m_items) {
            QRect g = i.design;
            g.translate(i.edges & Right ? dx : 0, i.edges & Bottom ? dy : 0);
            g.setSize(g.size() + QSize(i.edges & Width ? dx : 0, i.edges & Height ? dy : 0));
            i.control->setGeometry(g);
        }
    }
    // Returning false lets the form still receive its own resize event.
    return false;
}

void SelectAllLineEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    // Selecting after the base handler overrides the caret position that the click set.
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

// A success does not clear m_last, so one failure keeps failed() true. Each later failure replaces
// the earlier message.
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
    // An error with an empty description counts as no failure.
    if (!m_last.isEmpty())
        showCurrentError(m_last);
}

} // namespace sashmill
