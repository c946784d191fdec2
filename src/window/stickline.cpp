/*
 * Builds one stick's line as a two-row grid: letter, label, bar and percent on top, with detail
 * and the eject button below under the same columns. Show() gives the line the copy's progress and
 * then how it ended, and Ejected() then reports the eject that the button asked for. After a
 * click, the button stays disabled until an eject fails.
 */
#include "window/stickline.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
QLabel* PlainLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);  // a label from a stick is shown as it is, never as markup
    return label;
}
}  // namespace

StickLine::StickLine(const RemovableDrive& drive, QWidget* parent) : QWidget(parent), drive_(drive) {
    setObjectName(QStringLiteral("StickLine"));
    Letter = PlainLabel(QStringLiteral("%1:").arg(drive.letter));
    QFont bold = Letter->font();
    bold.setBold(true);
    Letter->setFont(bold);
    VolumeLabel = PlainLabel(drive.label.isEmpty() ? tr("无卷标") : drive.label);
    Bar = new QProgressBar;
    // The bar counts in thousandths, so a done fraction of 0.4567 shows as 456.
    Bar->setRange(0, 1000);
    Bar->setTextVisible(false);
    Bar->setFixedHeight(12);
    Percent = PlainLabel(QStringLiteral("0%"));
    Percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The percent is sized for the widest text it takes, so the bar does not shift as the percent
    // grows.
    Percent->setMinimumWidth(Percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    Detail = PlainLabel();
    EjectButton = new QPushButton(tr("弹出"));
    EjectButton->setObjectName(QStringLiteral("StickEject"));
    EjectButton->setAutoDefault(false);
    EjectButton->hide();
    connect(EjectButton, &QPushButton::clicked, this, [this] {
        EjectButton->setEnabled(false);
        emit EjectClicked(drive_);
    });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 1, 4, 1);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    grid->addWidget(Letter, 0, 0);
    grid->addWidget(VolumeLabel, 0, 1);
    grid->addWidget(Bar, 0, 2);
    grid->addWidget(Percent, 0, 3);
    grid->addWidget(Detail, 1, 1, 1, 2);
    grid->addWidget(EjectButton, 1, 3);
    grid->setColumnStretch(2, 1);
}

void StickLine::Show(const StickStatus& status) {
    // A negative done marks a copy that has ended; zero or more is a running copy's fraction.
    const bool running = status.done >= 0;
    if (running) {
        Bar->setValue(int(status.done * 1000));
        Percent->setText(status.percent);
        // Until a speed is known the detail stays blank, rather than showing the time left alone.
        Detail->setText(status.speed.isEmpty() ? QString() : status.speed + QStringLiteral("  ") + status.left);
        SetBad(false);
        return;
    }
    // Ended: the bar full for a stick that has every file, as it stood for one that has not.
    if (!status.bad) Bar->setValue(Bar->maximum()), Percent->setText(QStringLiteral("100%"));
    Detail->setText(status.text);
    Detail->setToolTip(status.tip);
    SetBad(status.bad);
    EjectButton->show();
}

void StickLine::Ejected(const QString& text, bool bad) {
    Detail->setText(text);
    SetBad(bad);
    // After a failed eject the button shows and can be pressed again; after a good one it goes
    // away.
    EjectButton->setVisible(bad);
    EjectButton->setEnabled(bad);
}

void StickLine::SetBad(bool bad) { Detail->setStyleSheet(bad ? QStringLiteral("color: #b00000;") : QString()); }
