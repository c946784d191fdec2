/*
 * Lays a panel over another widget, at its place and size, holding one StickLine per drive in a
 * scrolling column above a stretch. Begin() fills it for a copy's drives and Add() puts in one
 * more; both align the columns and swap the panel in for the covered widget, which GiveBack()
 * restores. Status and eject reports find their line by block object, and a report for a drive
 * with no line is dropped.
 */
#include "window/stickpanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "window/stickline.h"

namespace {
// Lines the panel holds without scrolling: a hub's worth of sticks.
constexpr int kLinesInView = 10;
}  // namespace

StickPanel::StickPanel(QWidget* covered) : QWidget(covered->parentWidget()), covered_(covered) {
    setObjectName(QStringLiteral("StickPanel"));
    setGeometry(covered->geometry());
    // The panel is filled with the list's base colour, so it reads as the list it covers and
    // nothing under it shows through.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);

    Title = new QLabel(tr("各U盘复制情况"));
    BackButton = new QPushButton(tr("返回文件列表(&R)"));
    BackButton->setObjectName(QStringLiteral("StickPanelBack"));
    BackButton->setAutoDefault(false);
    connect(BackButton, &QPushButton::clicked, this, &StickPanel::GiveBack);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(4, 2, 2, 0);
    head->addWidget(Title, 1);
    head->addWidget(BackButton);

    lines_ = new QWidget;
    linesLayout_ = new QVBoxLayout(lines_);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    linesLayout_->setSpacing(0);
    // The stretch stays last: lines are inserted before it, at count() - 1, so a few lines sit at
    // the top instead of spreading out.
    linesLayout_->addStretch();
    scroll_ = new QScrollArea;
    scroll_->setWidget(lines_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(head);
    layout->addWidget(scroll_, 1);
    hide();
}

// The line height that lets ten lines fill what is left under the head.
int StickPanel::LineHeight() const {
    const int head = std::max(Title->sizeHint().height(), BackButton->sizeHint().height()) + 2;
    // For example, a 300-pixel panel whose head is 26 pixels (28 with its top margin) leaves 300 -
    // 2 - 28 = 270, so each line is 27 pixels tall. The 2 is the outer layout's top and bottom
    // margins.
    return (height() - 2 - head) / kLinesInView;
}

void StickPanel::Begin(const std::vector<Destination>& destinations) {
    Clear();
    for (const Destination& destination : destinations)
        if (destination.drive) MakeLine(*destination.drive, linesLayout_->count() - 1);
    AlignColumns();
    ShowInPlace();
}

void StickPanel::Clear() {
    // Deleting a line also takes it out of the layout, so the stretch is again the only item.
    for (StickLine* line : Lines()) delete line;
}

StickLine* StickPanel::Add(const RemovableDrive& drive, StickLine* replacing) {
    // A replacing line that is not in the layout (indexOf gives -1) is not deleted, and the new
    // line goes last.
    const int replaced = replacing ? linesLayout_->indexOf(replacing) : -1;
    if (replaced >= 0) delete replacing;
    StickLine* line = MakeLine(drive, replaced >= 0 ? replaced : linesLayout_->count() - 1);
    AlignColumns();
    ShowInPlace();
    return line;
}

StickLine* StickPanel::MakeLine(const RemovableDrive& drive, int at) {
    auto* line = new StickLine(drive, lines_);
    line->setFixedHeight(LineHeight());
    connect(line, &StickLine::EjectClicked, this, &StickPanel::EjectClicked);
    linesLayout_->insertWidget(at, line);
    return line;
}

void StickPanel::ShowInPlace() {
    covered_->hide();
    show();
    raise();
}

// Letters and labels as wide on every line, so that the bars start and end one under another.
void StickPanel::AlignColumns() {
    int letters = 0;
    int labels = 0;
    for (const StickLine* line : Lines()) {
        letters = std::max(letters, line->Letter->sizeHint().width());
        labels = std::max(labels, line->VolumeLabel->sizeHint().width());
    }
    for (StickLine* line : Lines()) {
        line->Letter->setMinimumWidth(letters);
        line->VolumeLabel->setMinimumWidth(labels);
    }
}

void StickPanel::SetStatus(const QString& blockObject, const StickStatus& status) {
    if (StickLine* line = LineOf(blockObject)) line->Show(status);
}

void StickPanel::SetEjected(const RemovableDrive& drive, const QString& text, bool bad) {
    if (StickLine* line = LineOf(drive.blockObject)) line->Ejected(text, bad);
}

void StickPanel::GiveBack() {
    if (isHidden()) return;
    // When focus was inside the panel it is handed to the list, so the keyboard still works on
    // what is shown.
    const bool hadFocus = isAncestorOf(focusWidget());
    hide();
    covered_->show();
    if (hadFocus) covered_->setFocus();
}

// Only direct children are taken, so a line's own labels and buttons never count as lines; lines
// come in the order they were made, not always in layout order.
QList<StickLine*> StickPanel::Lines() const { return lines_->findChildren<StickLine*>(Qt::FindDirectChildrenOnly); }

StickLine* StickPanel::LineOf(const QString& blockObject) const {
    for (StickLine* line : Lines())
        if (line->Drive().blockObject == blockObject) return line;
    return nullptr;
}
