#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

#include "copy/copyplan.h"
#include "search/foundfile.h"
#include "search/searchroots.h"
#include "window/mainwindowlayout.h"
#include "window/windowmode.h"

class DrivesController;
class SearchJob;
class SourcesController;

// Searching and its results: the extension boxes say what to look for, the search button searches the ticked sources
// (and is the search's stop meanwhile), the source list shows the files found to tick, the select-all button ticks them
// all, and the status line tells how many and how big.
class SearchController : public QObject {
    Q_OBJECT
  public:
    SearchController(const MainWindowLayout& ui, WindowMode& mode, SourcesController& sources,
                     DrivesController& drives);
    ~SearchController() override;

    // Stops the running search; what it found stays listed.
    void Stop();
    // The ticked found files, in list order.
    std::vector<FoundFile> TickedFiles() const;
    // The folders the files listed were searched for in, each with the name its own files'
    // album folder takes on a drive: a category folder's name, a drive's label.
    const std::vector<SearchedRoot>& SearchedRoots() const { return searchedRoots_; }
    // "选择文件总大小：" and the total of the ticked files.
    void ShowSelectedTotal();
    // Takes the ticked extension boxes as what the next search looks for.
    void OnExtensionClick();

  private:
    void OnSearchClick();
    void SearchIn(SourceKind kind, const QList<SourceRoot>& roots);
    QList<SourceRoot> UsableCategories(const QList<SourceRoot>& roots);
    void EndChecking();
    void CancelChecking();
    void StartSearch(const QList<QByteArray>& folders);
    void OnFilesFound();
    void ShowFoundSoFar();
    void OnSearchEnded();
    void EndSearch(bool stopped);
    void LetGo(SearchJob* search);
    void Hold(WindowMode::Mode mode);
    void Release(WindowMode::Mode mode);
    void OnSourceRowClick();
    void ShowTotal(qint64 bytes);
    void OnSourceRowsTicked();
    void OnSelectAllClick();

    const MainWindowLayout& ui_;
    WindowMode& mode_;
    SourcesController& sources_;
    DrivesController& drives_;
    QString extFilter_;
    std::vector<SearchedRoot> searchedRoots_;
    SearchJob* search_ = nullptr;  // the running search, a child of this
    QTimer pace_;                  // the next batch of found files shown
    QElapsedTimer shown_;          // since the last batch was shown
};
