#pragma once
// Plateprint's window: "板材优化打印", showing a sheet plan report or a
// tagged sheet plan.
#include "printing/common/plan_window.h"

namespace plateprint {

class MainForm : public printing::PlanWindow {
    Q_OBJECT
public:
    explicit MainForm(const QString &programFolder = QString(), QWidget *parent = nullptr);
    void openFile(const QString &path) override;
};

} // namespace plateprint
