/*
 * Keeps the window's one current mode and sets which controls take input to match it. Enter and
 * Leave only move between Idle and one other mode. Each real change calls Apply, which disables
 * what Held lists for the current mode and enables every other control that some mode can hold.
 */
#include "window/windowmode.h"

#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "window/checkrowlist.h"

WindowMode::WindowMode(const MainWindowLayout& ui) : ui_(ui) {}

bool WindowMode::Enter(Mode mode) {
    // Entering the mode already current returns true without reapplying. Any other mode while busy
    // returns false.
    if (mode_ != Mode::Idle) return mode == mode_;
    mode_ = mode;
    Apply();
    return true;
}

void WindowMode::Leave(Mode mode) {
    if (mode_ != mode) return;
    mode_ = Mode::Idle;
    Apply();
}

// CheckingDrives and Searching hold the same controls. Copying also holds the destination list and
// leaves the copy button free. AutoCopying holds the copy button and leaves the destination list
// free.
std::vector<QWidget*> WindowMode::Held(Mode mode) const {
    std::vector<QWidget*> held;
    const auto add = [&](const auto& controls) { held.insert(held.end(), controls.begin(), controls.end()); };
    switch (mode) {
        case Mode::Idle:
            break;
        case Mode::CheckingDrives:
        case Mode::Searching:
            add(std::initializer_list<QWidget*>{ui_.selectAllButton, ui_.copyButton, ui_.formatOrNewButton,
                                                ui_.destinationList});
            add(ui_.sourceKind);
            break;
        case Mode::Copying:
        case Mode::AutoCopying:
            add(std::initializer_list<QWidget*>{ui_.sourceList, ui_.searchButton, ui_.selectAllButton,
                                                ui_.formatOrNewButton});
            add(ui_.sourceKind);
            add(ui_.destinationKind);
            if (mode == Mode::Copying) held.push_back(ui_.destinationList);
            if (mode == Mode::AutoCopying) held.push_back(ui_.copyButton);
            break;
    }
    return held;
}

void WindowMode::Apply() {
    const std::vector<QWidget*> held = Held(mode_);
    // Searching plus both copying modes together list every control any mode holds, since
    // CheckingDrives holds the same as Searching. A control listed twice is simply set twice to
    // the same value.
    std::vector<QWidget*> all = Held(Mode::Searching);
    for (Mode mode : {Mode::Copying, Mode::AutoCopying})
        for (QWidget* control : Held(mode)) all.push_back(control);
    for (QWidget* control : all) control->setEnabled(std::find(held.begin(), held.end(), control) == held.end());
}
