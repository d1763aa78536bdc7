/*
 * Runs the delayed progress window. report() checks the cancel flag, shows the window through ui()
 * once showAfterMs has passed, sets the bar, and lets events run at most every 50 ms. The button
 * and the close box only raise the flag, which report() then turns into WorkCancelled.
 */
#include "platform/ui/progress_window.h"

#include "platform/ui/ui_services.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace fx {

// Shared by every window, and read at each report, so a change also affects windows already made.
int ProgressWindow::showAfterMs = 1000;

ProgressWindow::ProgressWindow(const QString &title, const QString &name, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setWindowTitle(title);
    Bar1 = new QProgressBar(this);
    Bar1->setObjectName(QStringLiteral("Bar1"));
    Bar1->setRange(0, 100);
    Command1 = new QPushButton(QStringLiteral("取消"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Bar1, 1);
    layout->addWidget(Command1);
    // Fixed at 420 wide and the layout's natural height, so the window cannot be resized.
    setFixedSize(420, sizeHint().height());
    connect(Command1, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        Command1->setEnabled(false);
    });
    m_started.start();
}

void ProgressWindow::report(double done)
{
    if (m_cancelled)
        throw WorkCancelled();
    if (!m_shown && m_started.elapsed() >= showAfterMs) {
        m_shown = true;
        ui().showWindow(this);
        // Invalidated so that the report that shows the window also processes events at once and
        // paints it.
        m_sinceEvents.invalidate();
    }
    if (!m_shown)
        return;
    Bar1->setValue(int(std::clamp(done, 0.0, 1.0) * 100));
    // Repaints (and a click on "取消") a few times a second.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= 50) {
        ui().processEvents();
        m_sinceEvents.start();
    }
    // Checked again because processEvents may just have delivered a click on 取消 or a close.
    if (m_cancelled)
        throw WorkCancelled();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window cancels the work; it goes when the work ends.
    m_cancelled = true;
    Command1->setEnabled(false);
    event->ignore();
}

} // namespace fx
