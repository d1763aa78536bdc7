/*
 * Shows a run's progress in a tool window: jobStarted names the job and moves the bar, at shows
 * where the job is, and finished fills the bar and hides the window. The window comes up only when
 * a single-shot timer started at the first job fires, and that needs the events these calls let
 * run.
 */
#include "run_form.h"

#include "platform/ui/ui_services.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace fenwright {

RunForm::RunForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("RunForm"));
    setWindowTitle(QStringLiteral("运行进度"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Bar1 = new QProgressBar(this);
    Bar1->setObjectName(QStringLiteral("Bar1"));
    Bar1->setTextVisible(false);
    Bar1->setRange(0, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Bar1);
    layout->addWidget(Label2);
    setFixedWidth(460);
    m_sinceRepaint.start();
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(kShowAfterMs);
    connect(&m_showTimer, &QTimer::timeout, this, [this] { fx::ui().showWindow(this); });
}

void RunForm::jobStarted(const QString &caption, int number, int count)
{
    Label1->setText(QStringLiteral("正在运行:%1    (第 %2 项，共 %3 项)").arg(caption).arg(number).arg(count));
    Label2->clear();
    Bar1->setRange(0, std::max(count, 1));
    // The bar counts the jobs done before this one: job 3 of 5 gives value 2 on a 0 to 5 range,
    // and a count of 0 still gets a 0 to 1 range.
    Bar1->setValue(std::max(number - 1, 0));
    if (!m_started) {
        m_started = true;
        m_showTimer.start(); // a short run ends before the window comes up
    }
    keepAlive(true);
}

void RunForm::at(const QString &where)
{
    Label2->setText(where);
    keepAlive(false);
}

void RunForm::finished()
{
    m_showTimer.stop();
    Bar1->setValue(Bar1->maximum());
    hide();
}

void RunForm::keepAlive(bool now)
{
    // Location updates let events run at most every 40 ms, while a new job always does.
    if (!now && m_sinceRepaint.elapsed() < 40)
        return;
    m_sinceRepaint.restart();
    fx::ui().processEvents();
}

} // namespace fenwright
