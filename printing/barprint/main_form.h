#pragma once
// Barprint's window: "线材优化打印", showing a bar plan report.
#include "printing/common/plan_window.h"

namespace barprint {

class MainForm : public printing::PlanWindow {
    Q_OBJECT
public:
    explicit MainForm(const QString &programFolder = QString(), QWidget *parent = nullptr);
    void openFile(const QString &path) override;
};

} // namespace barprint
