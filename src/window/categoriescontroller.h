#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>

#include "window/mainwindowlayout.h"

class CheckRowList;
class DestinationsController;
class QPoint;
class SourcesController;

// The category folders as either list shows them: their menu (open, take in a folder already on
// the disk, take an added one off the list) and folders dropped from a file manager. A folder
// taken in is searched and copied into where it is; nothing is copied to take it in, and taking
// it off the list removes only the link to it.
class CategoriesController : public QObject {
    Q_OBJECT
  public:
    CategoriesController(const MainWindowLayout& ui, SourcesController& sources, DestinationsController& destinations);

  private:
    bool ShowsCategories(const CheckRowList* list) const;
    QList<CheckRowList*> ListsShowingCategories() const;
    void OnMenu(CheckRowList* list, int row, const QPoint& at);
    void Open(CheckRowList* list, int row);
    void ChooseAndAdd();
    void Add(const QList<QByteArray>& folders);
    void Remove(const QByteArray& name);

    const MainWindowLayout& ui_;
    SourcesController& sources_;
    DestinationsController& destinations_;
};
