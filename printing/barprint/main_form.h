#pragma once
// Barprint's window: "线材优化打印", showing a bar plan report.
#include "printing/common/plan_window.h"

namespace barprint {

// MainForm's make: printing::PlanWindow form(mainFormConfig(), folder).
printing::PlanWindowConfig mainFormConfig();

} // namespace barprint
