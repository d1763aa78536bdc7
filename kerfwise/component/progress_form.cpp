#include "kerfwise/component/progress_form.h"

#include "platform/ui/ui_services.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace kerfwise {

ProgressForm::ProgressForm(qint64 barLen, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("barForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("优化进度"));
    setFixedSize(5490 / 15, 285 / 15 + 8);
    Bar1 = new QProgressBar(this);
    Bar1->setObjectName(QStringLiteral("Bar1"));
    Bar1->setTextVisible(false);
    Bar1->setRange(0, int(std::min<qint64>(barLen + 1, 2147483647)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Bar1);
}

void ProgressForm::setValue(int value)
{
    m_value = value;
    Bar1->setValue(std::clamp(value, Bar1->minimum(), Bar1->maximum()));
    fx::ui().processEvents();
}

void ProgressForm::keepAlive() { fx::ui().processEvents(); }

} // namespace kerfwise
