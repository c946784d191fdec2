#pragma once
#include <QWidget>
#include <memory>

#include "window/faclayout.h"

class CategoriesController;
class CopyController;
class DestinationsController;
class DrivesController;
class SearchController;
class SourcesController;

// The one window: it lays out the controls (each with its layout name as object name: "List1",
// "fm(0)", ...) and wires the controllers that act on them, each owning its own state:
// sources, search and results, copy, destinations, and the drives both lists show.
class Fac : public QWidget {
    Q_OBJECT
  public:
    explicit Fac(QWidget* parent = nullptr);
    ~Fac() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildSourceFrame();
    void BuildConditionFrame();
    void AddExtensionBoxes();
    void BuildOutputFrame();
    void BuildButtons();
    void BuildStatus();
    void SetTabOrder();
    void Wire();
    void OnEscape();

    FacLayout ui_;
    bool centred_ = false;
    // Declared in the order they are made; each uses only those before it. They go before the
    // controls do.
    std::unique_ptr<DrivesController> drives_;
    std::unique_ptr<SourcesController> sources_;
    std::unique_ptr<DestinationsController> destinations_;
    std::unique_ptr<SearchController> search_;
    std::unique_ptr<CopyController> copy_;
    std::unique_ptr<CategoriesController> categories_;
};
