/*
 * Builds a small tool window with a progress bar and, when cancellable, a cancel button beside it.
 * The searches drive the window through setValue and keepAlive. Both calls pump the UI event queue
 * so the window repaints and clicks are handled. Both throw SearchCancelled once the button or the
 * close box has set the cancelled flag.
 */
#include "kerfwise/component/progress_form.h"

#include "platform/ui/ui_services.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace kerfwise {

ProgressForm::ProgressForm(qint64 barLen, bool cancellable, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("barForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("优化进度"));
    Bar1 = new QProgressBar(this);
    Bar1->setObjectName(QStringLiteral("Bar1"));
    Bar1->setTextVisible(false);
    // The top of the range is barLen + 1, capped at the int maximum so that a huge qint64 step
    // count cannot wrap into a negative range.
    Bar1->setRange(0, int(std::min<qint64>(barLen + 1, 2147483647)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Bar1, 1);
    if (cancellable) {
        Command1 = new QPushButton(QStringLiteral("取消"), this);
        Command1->setObjectName(QStringLiteral("Command1"));
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(Command1);
        connect(Command1, &QPushButton::clicked, this, [this] {
            m_cancelled = true;
            Command1->setEnabled(false);
        });
        setFixedSize(5490 / 15 + 80, 285 / 15 + 24);
    } else {
        setFixedSize(5490 / 15, 285 / 15 + 8);
    }
}

void ProgressForm::throwIfCancelled() const
{
    if (m_cancelled)
        throw SearchCancelled();
}

void ProgressForm::setValue(int value)
{
    m_value = value;
    // m_value keeps the raw value even when the bar can only show it clamped into its range.
    Bar1->setValue(std::clamp(value, Bar1->minimum(), Bar1->maximum()));
    throwIfCancelled();
    fx::ui().processEvents();
    // Checked a second time because a click handled inside processEvents sets the flag during this
    // same call.
    throwIfCancelled();
}

void ProgressForm::keepAlive()
{
    throwIfCancelled();
    fx::ui().processEvents();
    throwIfCancelled();
}

void ProgressForm::closeEvent(QCloseEvent *event)
{
    if (!Command1) {
        QWidget::closeEvent(event);
        return;
    }
    // Closing a cancellable run cancels it; the window goes when the run ends.
    m_cancelled = true;
    Command1->setEnabled(false);
    event->ignore();
}

} // namespace kerfwise
