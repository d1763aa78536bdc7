#pragma once
// The pictures of the main window's toolbar buttons (1 新建文件, 2 型材管理,
// 3 关于软件, 4 帮助文件, 5 退出系统), drawn in code at 24 × 24.
#include <QIcon>

namespace sashmill {

// A null icon for any other number.
QIcon toolbarPicture(int button);

} // namespace sashmill
