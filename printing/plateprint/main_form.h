#pragma once
// Plateprint's window: "板材优化打印", showing a sheet plan report or a
// tagged sheet plan.
#include "printing/common/plan_window.h"

namespace plateprint {

// MainForm's make: printing::PlanWindow form(mainFormConfig(), folder).
printing::PlanWindowConfig mainFormConfig();

} // namespace plateprint
