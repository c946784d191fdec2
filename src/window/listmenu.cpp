/*
 * Adds a list's own menu actions to a menu, after a separator only when the menu already has
 * entries, or shows a menu of those actions alone at a point.
 */
#include "window/listmenu.h"

#include <QMenu>

#include "window/checkrowlist.h"

void AddListActions(QMenu& menu, const CheckRowList* list) {
    if (list->MenuActions().isEmpty()) return;
    if (!menu.isEmpty()) menu.addSeparator();
    menu.addActions(list->MenuActions());
}

void ShowListActions(QWidget* parent, const CheckRowList* list, const QPoint& at) {
    if (list->MenuActions().isEmpty()) return;
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("ListMenu"));
    AddListActions(menu, list);
    menu.exec(at);
}
