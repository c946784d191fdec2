#pragma once
#include <QWidget>
#include <memory>

#include "window/mainwindowlayout.h"
#include "window/windowmode.h"

class AutoCopy;
class CategoriesController;
class ChoicesKeeper;
class CopyController;
class DestinationsController;
class DrivesController;
class ExtensionBoxes;
class FoundListMenu;
class SearchController;
class SourcesController;

// The one window: it lays out the controls (each with its object name from window/objectnames.h)
// and wires the controllers that act on them, each owning its own state:
// sources, search and results, copy, destinations, and the drives both lists show. What the
// window is doing, and so which controls take input, is the window mode's alone.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildSourceFrame();
    void BuildExtensionFrame();
    void BuildDestinationFrame();
    void BuildButtons();
    void BuildStatus();
    void SetTabOrder();
    void Wire();
    void OnEscape();

    MainWindowLayout ui_;
    WindowMode mode_{ui_};
    bool centred_ = false;
    ExtensionBoxes* extensions_ = nullptr;  // a child of the window
    // Declared in the order they are made; each uses only those before it. They go before the
    // controls do.
    std::unique_ptr<DrivesController> drives_;
    std::unique_ptr<SourcesController> sources_;
    std::unique_ptr<DestinationsController> destinations_;
    std::unique_ptr<SearchController> search_;
    std::unique_ptr<CopyController> copy_;
    std::unique_ptr<AutoCopy> autoCopy_;
    std::unique_ptr<CategoriesController> categories_;
    std::unique_ptr<FoundListMenu> foundMenu_;
    std::unique_ptr<ChoicesKeeper> choices_;
};
