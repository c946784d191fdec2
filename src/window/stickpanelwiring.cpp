// The stick panel in the window: where it stands, what gives its place back, and its ejects.
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

#include "window/checkrowlist.h"
#include "window/drivescontroller.h"
#include "window/drivetexts.h"
#include "window/mainwindowlayout.h"
#include "window/stickpanel.h"

// The panel's place is given back through GiveBack. The search button and every radio button in
// ui.sourceKind all connect to that one slot.
StickPanel* MakeStickPanel(const MainWindowLayout& ui, DrivesController& drives) {
    auto* panel = new StickPanel(ui.sourceList);
    QObject::connect(ui.searchButton, &QPushButton::clicked, panel, &StickPanel::GiveBack);
    for (QRadioButton* kind : ui.sourceKind)
        QObject::connect(kind, &QRadioButton::clicked, panel, &StickPanel::GiveBack);
    // With panel as the context object, Qt drops this connection when the panel is destroyed.
    // drives is captured by reference, so the DrivesController must outlive the panel.
    QObject::connect(panel, &StickPanel::EjectClicked, panel, [panel, &drives](const RemovableDrive& drive) {
        // drive is copied into the callback, so the callback keeps its own drive for whenever
        // EjectEnded calls it.
        drives.EjectEnded(drive, [panel, drive](const EjectResult& result) {
            // On success the message goes in with false as the last argument. On failure the error
            // is worded by EjectFailureText and true is passed.
            if (result)
                return panel->SetEjected(drive, QCoreApplication::translate("StickPanel", "已弹出，可以拔出"), false);
            panel->SetEjected(
                drive, QCoreApplication::translate("StickPanel", "无法弹出：%1").arg(EjectFailureText(result.error())),
                true);
        });
    });
    return panel;
}
