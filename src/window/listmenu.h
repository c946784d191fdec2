#pragma once
#include <QPoint>

class CheckRowList;
class QMenu;
class QWidget;

// The actions every menu of a list ends with (CheckRowList::MenuActions), after a separator.
void AddListActions(QMenu& menu, const CheckRowList* list);
// A menu of those actions alone, where no row's own menu applies; none when the list has none.
void ShowListActions(QWidget* parent, const CheckRowList* list, const QPoint& at);
