#pragma once
#include <QObject>
#include <QStringList>

#include "window/mainwindowlayout.h"

class QCheckBox;
class QPoint;
class QScrollArea;

// The extension boxes of the extension frame: "mp3" first, then one per extension of Tarn.ini's
// list, in rows of four. However many there are, every box can be seen and reached: when they
// fill more rows than the frame shows, the rows scroll, and the box the keyboard reaches is
// scrolled into sight; the tab order stays row by row. The frame's menu adds an extension to the
// list or removes one, and the boxes follow.
class ExtensionBoxes : public QObject {
    Q_OBJECT
  public:
    // Makes the boxes in ui's extension frame, "mp3" alone ticked, and keeps ui.extensionBoxes.
    ExtensionBoxes(MainWindowLayout& ui, QObject* parent);

    // The captions of the ticked boxes, in box order.
    QStringList Ticked() const;
    // Ticks exactly the boxes of those captions.
    void Tick(const QStringList& captions);

  signals:
    // A box was ticked or unticked, by the user or by Tick.
    void TicksChanged();
    // Boxes were made or taken away: the tab order must take the new ones.
    void BoxesChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Build(const QStringList& extensions);
    QCheckBox* MakeBox(qsizetype index);
    void Lay();
    void ShowBox(int index);
    void OnMenu(int box, const QPoint& at);
    void Add();  // asks for the extension, and adds it in the answer
    void AddTyped(const QString& typed);
    void Remove(int box);

    MainWindowLayout& ui_;
    QScrollArea* area_ = nullptr;
    QWidget* rows_ = nullptr;  // the boxes' own widget, which the area scrolls
};
