/*
 * Finds the window's controls by object name and gives tests mouse-level and pixel-level ways to
 * act on them and read them. The FacControls constructor throws std::runtime_error for any single
 * control that is missing. Arrays are gathered as "name(0)", "name(1)" and so on, up to the first
 * missing index. ClickRow sends a real press and release to a list's viewport, and ShownBarWidth
 * reads the bar from a grab of the widget. WaitForCopyEnd spins the event loop in 10 ms steps.
 */
#include "support/faccontrols.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "support/modal.h"

namespace {
template <typename T>
T* Named(QWidget* fac, const QString& name) {
    T* control = fac->findChild<T*>(name);
    if (!control) throw std::runtime_error("no control named " + name.toStdString());
    return control;
}

template <typename T>
QList<T*> Array(QWidget* fac, const QString& name) {
    QList<T*> elements;
    for (int i = 0;; ++i) {
        // Indexes must be contiguous: a gap ends the list, and a missing "name(0)" gives an empty
        // list.
        T* element = fac->findChild<T*>(QStringLiteral("%1(%2)").arg(name).arg(i));
        if (!element) return elements;
        elements.append(element);
    }
}
}  // namespace

FacControls::FacControls(QWidget* fac)
    : Frame1(Named<QGroupBox>(fac, QStringLiteral("Frame1"))),
      Frame2(Named<QGroupBox>(fac, QStringLiteral("Frame2"))),
      Frame3(Named<QGroupBox>(fac, QStringLiteral("Frame3"))),
      fm(Array<QRadioButton>(fac, QStringLiteral("fm"))),
      So(Array<QCheckBox>(fac, QStringLiteral("So"))),
      Outs(Array<QRadioButton>(fac, QStringLiteral("Outs"))),
      List1(Named<CheckRowList>(fac, QStringLiteral("List1"))),
      List2(Named<CheckRowList>(fac, QStringLiteral("List2"))),
      Find(Named<QPushButton>(fac, QStringLiteral("Find"))),
      Sel(Named<QPushButton>(fac, QStringLiteral("Sel"))),
      Cop(Named<QPushButton>(fac, QStringLiteral("Cop"))),
      Copen(Named<QPushButton>(fac, QStringLiteral("Copen"))),
      Cmd(Named<QPushButton>(fac, QStringLiteral("Cmd"))),
      Label1(Named<QLabel>(fac, QStringLiteral("Label1"))),
      Lmsg(Named<QLabel>(fac, QStringLiteral("Lmsg"))),
      Picture1(Named<QWidget>(fac, QStringLiteral("Picture1"))),
      Sh1(Named<QWidget>(fac, QStringLiteral("Sh1"))) {}

void ClickRow(CheckRowList* list, int row) {
    const QModelIndex at = list->Rows().index(row);
    // Scrolling first puts the row on screen, so its centre is a point inside the viewport.
    list->scrollTo(at);
    const QPointF point = list->visualRect(at).center();
    const QPointF global = list->viewport()->mapToGlobal(point);
    // Press with the left button held, release with no button held, as real mouse events carry
    // them.
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
}

QStringList RowTexts(const CheckRowList* list) {
    QStringList texts;
    for (int i = 0; i < list->Rows().Count(); ++i) texts.append(list->Rows().Text(i));
    return texts;
}

QByteArray ShownPath(const CheckRowList* list, int row) {
    // section(-1) keeps the text after the last '|', or the whole text when there is none.
    return QFile::encodeName(list->Rows().Text(row).section(QLatin1Char('|'), -1));
}

int ShownBarWidth(QWidget* picture) {
    const QImage image = picture->grab().toImage();
    const QColor background = picture->palette().color(QPalette::Window);
    // Scans the middle row from the right for the first pixel not in the window colour. A bar
    // drawn over columns 0..99 gives 100, and a blank grab gives 0.
    const int middle = image.height() / 2;
    for (int x = image.width() - 1; x >= 0; --x)
        if (image.pixelColor(x, middle) != background) return x + 1;
    return 0;
}

bool ShowsSources(const FacControls& ui) {
    // value(0) is an empty string when no message appeared, which counts as false.
    return ExpectMessage([&] { ui.Cop->click(); }).value(0) == QStringLiteral("请搜索要复制的来源！");
}

void WaitForCopyEnd(const FacControls& ui) {
    QElapsedTimer waited;
    waited.start();
    // Each pass runs a nested loop that a 10 ms timer quits, so queued events and timers keep
    // running. After 60 s it returns without reporting anything.
    while (ui.Cop->text() != QStringLiteral("复制(&C)") && waited.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
