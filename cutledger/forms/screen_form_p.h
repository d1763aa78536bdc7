#pragma once
// Inside the screen-menu panel: what its three tab files share.
#include "screen_form.h"

#include "cutledger/modules/template_library.h"

#include <QIcon>
#include <memory>
#include <optional>

namespace cutledger {

// The template library while the template tab uses it (panelConn), and the
// record of the template clicked last (panelRs).
struct screenForm::LibraryState {
    std::optional<TemplateLibrary> conn;
    std::optional<TemplateRecord> rs;
};

// The tree pictures (ImageList1) by PanelPicture index.
QIcon panelIcon(int picture);
void setNodePicture(QTreeWidgetItem *node, int picture);

} // namespace cutledger
