#pragma once
// Inside the screen-menu panel: what its three tab files share.
#include "screen_form.h"

#include "platform/db/db.h"

#include <QIcon>
#include <QSqlQuery>
#include <memory>
#include <optional>

namespace cutledger {

// The template library while the template tab uses it: the connection, and
// the record of the template clicked last.
struct screenForm::TemplateLibrary {
    std::optional<fx::db::Connection> conn;
    std::unique_ptr<QSqlQuery> rs;
};

// The tree pictures (ImageList1) by PanelPicture index.
QIcon panelIcon(int picture);
void setNodePicture(QTreeWidgetItem *node, int picture);

} // namespace cutledger
