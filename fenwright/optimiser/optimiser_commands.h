#pragma once
// Plugs the optimisation front-ends into the bar and sheet commands of the
// public class (the entries of LaterCommands).
namespace fenwright {
struct LaterCommands;
void installOptimiserCommands(LaterCommands &commands);
} // namespace fenwright
