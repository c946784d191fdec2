#include "window/extensionboxes.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>

#include "settings/extensionlist.h"
#include "window/fonts.h"
#include "window/geometry.h"
#include "window/objectnames.h"

namespace {
constexpr int kColumns = 4;
constexpr int kShownRows = 4;  // as many as the frame holds whole
// Where the first box stands in the frame, and the steps between boxes, as the layout gives them.
const QRect kFirstBox = TwipsRect(120, 240, 735, 255);
const int kColumnStep = TwipsToPixels(840.0);
const int kRowStep = TwipsToPixels(360.0);
// The scrolled area begins this far above the first row, below the frame's title.
constexpr int kAreaTop = 2;
}  // namespace

ExtensionBoxes::ExtensionBoxes(MainWindowLayout& ui, QObject* parent) : QObject(parent), ui_(ui) {
    QGroupBox* frame = ui_.extensionFrame;
    area_ = new QScrollArea(frame);
    area_->setObjectName(QLatin1String(objectnames::kExtensionRows));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setGeometry(0, kFirstBox.top() - kAreaTop, frame->width(), kAreaTop + kShownRows * kRowStep);
    area_->verticalScrollBar()->setSingleStep(kRowStep);
    area_->verticalScrollBar()->setPageStep(kShownRows * kRowStep);
    // Whole rows only, however it was scrolled, so no box shows cut or over the frame's title.
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const int row = (value + kRowStep / 2) / kRowStep;
        if (value != row * kRowStep) area_->verticalScrollBar()->setValue(row * kRowStep);
    });
    rows_ = new QWidget;
    area_->setWidget(rows_);
    rows_->setAutoFillBackground(false);
    area_->viewport()->setAutoFillBackground(false);
    frame->installEventFilter(this);
    Build(ExtensionList());
    ui_.extensionBoxes[0]->setChecked(true);  // "mp3" is ticked at start
}

// The boxes there stay and take the new captions in order; a box of a caption ticked before stays
// ticked. Boxes past the list's end go, and new ones are made for what is added.
void ExtensionBoxes::Build(const QStringList& extensions) {
    const QStringList ticked = Ticked();
    QStringList captions{QLatin1String(kFirstExtension)};
    captions += extensions;
    while (ui_.extensionBoxes.size() > captions.size()) {
        // It may be the box whose menu is being answered: it goes once that is over.
        QCheckBox* old = ui_.extensionBoxes.takeLast();
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (i == ui_.extensionBoxes.size()) ui_.extensionBoxes.append(MakeBox(i));
        QCheckBox* box = ui_.extensionBoxes[i];
        if (i == 0) continue;  // "mp3" keeps its tick
        box->setText(captions[i]);
        box->setChecked(ticked.contains(captions[i]));
    }
    Lay();
}

QCheckBox* ExtensionBoxes::MakeBox(qsizetype index) {
    auto* box = new QCheckBox(QLatin1String(kFirstExtension), rows_);
    box->setObjectName(objectnames::Indexed(objectnames::kExtensionBoxes, index));
    box->setFont(SongFont(10.5));
    box->installEventFilter(this);
    box->show();
    connect(box, &QCheckBox::clicked, this, &ExtensionBoxes::TicksChanged);
    return box;
}

// The layout's rows of four; when the rows do not all show, the columns close up a little so
// that the scroll bar does not cover the last one.
void ExtensionBoxes::Lay() {
    const int rows = int((ui_.extensionBoxes.size() + kColumns - 1) / kColumns);
    const bool scrolls = rows > kShownRows;
    const int room = area_->width() - (scrolls ? area_->verticalScrollBar()->sizeHint().width() : 0);
    const int step = std::min(kColumnStep, (room - kFirstBox.left() - kFirstBox.width()) / (kColumns - 1));
    for (qsizetype i = 0; i < ui_.extensionBoxes.size(); ++i)
        ui_.extensionBoxes[i]->setGeometry(kFirstBox.left() + int(i % kColumns) * step,
                                           kAreaTop + int(i / kColumns) * kRowStep, kFirstBox.width(),
                                           kFirstBox.height());
    rows_->resize(room, kAreaTop + std::max(rows, kShownRows) * kRowStep);
    area_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QStringList ExtensionBoxes::Ticked() const {
    QStringList ticked;
    for (const QCheckBox* box : ui_.extensionBoxes)
        if (box->isChecked()) ticked.append(box->text());
    return ticked;
}

void ExtensionBoxes::Tick(const QStringList& captions) {
    for (QCheckBox* box : ui_.extensionBoxes) box->setChecked(captions.contains(box->text()));
    emit TicksChanged();
}

// Whole rows scroll into sight, so no box shows cut.
void ExtensionBoxes::ShowBox(int index) {
    QScrollBar* bar = area_->verticalScrollBar();
    const int top = index / kColumns * kRowStep;
    if (top < bar->value()) bar->setValue(top);
    if (top + kRowStep > bar->value() + kShownRows * kRowStep) bar->setValue(top - (kShownRows - 1) * kRowStep);
}

bool ExtensionBoxes::eventFilter(QObject* watched, QEvent* event) {
    const int box = int(ui_.extensionBoxes.indexOf(qobject_cast<QCheckBox*>(watched)));
    if (event->type() == QEvent::FocusIn && box >= 0) ShowBox(box);
    if (event->type() != QEvent::ContextMenu) return QObject::eventFilter(watched, event);
    OnMenu(box, static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
}
