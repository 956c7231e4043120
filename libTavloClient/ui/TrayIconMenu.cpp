#include "ui/TrayIconMenu.h"

#include <QIcon>

TrayIconMenu::TrayIconMenu(QWidget* parent)
    : QMenu(parent) {
    showAction_ = addAction(QIcon(QStringLiteral(":/tray_icon.png")), QStringLiteral("Glimmer"));
    addSeparator();
    quitAction_ = addAction(tr("退出"));
}

TrayIconMenu::~TrayIconMenu() {
    // Removing the actions first frees the items Qt made for them in a
    // desktop panel's menu (StatusNotifierItem); QMenu's own destructor
    // leaves them behind.
    clear();
}
