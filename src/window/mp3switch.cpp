/*
 * Keeps the convert-to-MP3 setting behind a checkable action in the destination list's menu. The
 * action starts from the stored setting, and each toggle stores the new value, updates the copy
 * button's tooltip and runs the changed callback.
 */
#include "window/mp3switch.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>

#include "settings/mp3setting.h"
#include "window/checkrowlist.h"

namespace {
QString ConvertsText() {
    return QCoreApplication::translate("Mp3Switch", "将把 FLAC/APE/WAV/M4A/AAC/OGG/OPUS/WMA/AIFF 转换为 MP3");
}
}  // namespace

Mp3Switch::Mp3Switch(const MainWindowLayout& ui, std::function<void()> changed)
    : QObject(ui.window),
      ui_(ui),
      action_(new QAction(tr("复制时转换为MP3(&M)"), ui.window)),
      changed_(std::move(changed)) {
    action_->setObjectName(QStringLiteral("ConvertToMp3"));
    action_->setCheckable(true);
    action_->setChecked(ConvertToMp3());
    // The tooltip is set from the stored value at start, not only when the action is toggled.
    ShowTip(action_->isChecked());
    connect(action_, &QAction::toggled, this, &Mp3Switch::OnToggled);
    ui_.destinationList->AddMenuAction(action_);
}

void Mp3Switch::OnToggled(bool on) {
    SetConvertToMp3(on);
    ShowTip(on);
    // An empty callback is skipped.
    if (changed_) changed_();
}

void Mp3Switch::ShowTip(bool on) { ui_.copyButton->setToolTip(on ? ConvertsText() : QString()); }

// Reads the stored setting on each call, so it follows the switch.
QString Mp3NoteText() { return ConvertToMp3() ? ConvertsText() : QString(); }
