/*
 * Finds a window's controls by object name and drives or reads them as a user would: clicking rows
 * through real mouse events, reading the text a row's delegate draws, measuring a progress bar
 * from its pixels and waiting for a copy to end. WindowControls is built once per window and
 * throws if a named control is missing; the free functions work on the lists, buttons and strips
 * it holds.
 */
#include "support/windowcontrols.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "support/modal.h"
#include "window/checkrowdelegate.h"
#include "window/objectnames.h"

namespace {
template <typename T>
T* Named(QWidget* window, const char* name) {
    // findChild searches all descendants, not only direct children.
    T* control = window->findChild<T*>(QLatin1String(name));
    // Throwing stops a test at the missing name instead of letting a null pointer fail later.
    if (!control) throw std::runtime_error(std::string("no control named ") + name);
    return control;
}

template <typename T>
QList<T*> Array(QWidget* window, const char* row) {
    QList<T*> elements;
    // Collects the elements indexed 0, 1, 2 and so on, stopping at the first index with no child,
    // so a gap hides every later element.
    for (int i = 0;; ++i) {
        T* element = window->findChild<T*>(objectnames::Indexed(row, i));
        if (!element) return elements;
        elements.append(element);
    }
}
}  // namespace

using namespace objectnames;

WindowControls::WindowControls(QWidget* window) {
    this->window = window;
    sourceFrame = Named<QGroupBox>(window, kSourceFrame);
    extensionFrame = Named<QGroupBox>(window, kExtensionFrame);
    destinationFrame = Named<QGroupBox>(window, kDestinationFrame);
    sourceKind = Array<QRadioButton>(window, kSourceKind);
    extensionBoxes = Array<QCheckBox>(window, kExtensionBoxes);  // the first one "mp3"
    destinationKind = Array<QRadioButton>(window, kDestinationKind);
    sourceList = Named<CheckRowList>(window, kSourceList);
    destinationList = Named<CheckRowList>(window, kDestinationList);
    searchButton = Named<QPushButton>(window, kSearchButton);
    selectAllButton = Named<QPushButton>(window, kSelectAllButton);
    copyButton = Named<QPushButton>(window, kCopyButton);
    openButton = Named<QPushButton>(window, kOpenButton);
    formatOrNewButton = Named<QPushButton>(window, kFormatOrNewButton);
    instructions = Named<QLabel>(window, kInstructions);
    statusLine = Named<QLabel>(window, kStatusLine);
    progressStrip = Named<QWidget>(window, kProgressStrip);
    progressBar = Named<ProgressBar>(window, kProgressBar);
}

void ClickRow(CheckRowList* list, int row) {
    const QModelIndex at = list->Rows().index(row);
    // Scrolling first puts the row inside the viewport, so the centre of visualRect is a point the
    // click really lands on.
    list->scrollTo(at);
    if (!at.isValid()) throw std::invalid_argument("no such row to click: " + std::to_string(row));
    // A real click, through the way the window system's input comes in.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(at).center());
}

QString DrawnRowText(const CheckRowList* list, int row) {
    // Only CheckRowDelegate offers FoundRowText, so another delegate cannot be asked what it
    // draws.
    const auto* delegate = qobject_cast<const CheckRowDelegate*>(list->itemDelegate());
    if (!delegate) throw std::runtime_error("the list draws its rows with another delegate");
    const QModelIndex at = list->Rows().index(row);
    // Builds the style option the view would hand the delegate for this row: the viewport's
    // palette and state, the list's font and metrics, and the row's rectangle.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    option.font = list->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = list->visualRect(at);
    return delegate->FoundRowText(option, at);
}

QStringList RowTexts(const CheckRowList* list) {
    QStringList texts;
    for (int i = 0; i < list->Rows().Count(); ++i) texts.append(list->Rows().Text(i));
    return texts;
}

// Compares mount points byte for byte and passes over rows without a drive; gives the first match,
// or -1 when none matches.
int DriveRowAt(const CheckRowList* list, const QByteArray& mountPoint) {
    for (int i = 0; i < list->Rows().Count(); ++i)
        if (const RemovableDrive* drive = list->Rows().Drive(i); drive && drive->mountPoint == mountPoint) return i;
    return -1;
}

QByteArray ShownPath(const CheckRowList* list, int row) {
    // The path is the text after the row's last '|', or the whole text when there is none, encoded
    // to native bytes.
    return QFile::encodeName(list->Rows().Text(row).section(QLatin1Char('|'), -1));
}

// Scans the middle row of pixels from the right: a first non-background pixel at x = 119 gives a
// width of 120, and an all-background strip gives 0.
int ShownBarWidth(QWidget* strip) {
    const QImage image = strip->grab().toImage();
    const QColor background = strip->palette().color(QPalette::Window);
    const int middle = image.height() / 2;
    for (int x = image.width() - 1; x >= 0; --x)
        if (image.pixelColor(x, middle) != background) return x + 1;
    return 0;
}

bool ShowsSources(const WindowControls& ui) {
    // value(0) is empty when no box showed, so this holds only when the first message shown is
    // exactly that text.
    return ExpectMessage([&] { ui.copyButton->click(); }).value(0) == QStringLiteral("请搜索要复制的来源！");
}

void WaitForCopyEnd(const WindowControls& ui) {
    QElapsedTimer waited;
    waited.start();
    // Returns when the copy button shows its idle label again, or after 60 s.
    while (ui.copyButton->text() != QStringLiteral("复制(&C)") && waited.elapsed() < 60000) {
        // A fresh event loop, quit by a 10 ms timer, handles events, timers and queued signals in
        // the meantime.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
