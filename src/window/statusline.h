#pragma once
#include <QLabel>

// The one-line status under the instructions. Its place is narrow: a text too long for it is
// drawn cut short with "…" (a path in its middle, so the file name stays), and resting the
// mouse on it shows it whole. text() is always the whole text.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QString Shown() const;
};
