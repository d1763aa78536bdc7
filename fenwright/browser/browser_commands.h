#pragma once
// Plugs the cutting-list browser and the quantity-linkage checker into the
// xlbView and xldNum commands of the public class (entries of LaterCommands).
namespace fenwright {
struct LaterCommands;
void installBrowserCommands(LaterCommands &commands);
} // namespace fenwright
