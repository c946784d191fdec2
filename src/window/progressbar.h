#pragma once
#include <QWidget>

// The filled rectangle that shows how far a copy has come.
class ProgressBar : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
