/*
 * Opens a widget's context menu with a real right click and reads it from a timer that polls for
 * the active popup; the timer records the entries, presses the key and closes a menu left open.
 */
#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window, so a right click opens the menu
#include "support/menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "support/waituntil.h"
#include "window/checkrowlist.h"

MenuSeen ReadMenu(QWidget* widget, QPoint at, int key) {
    MenuSeen seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Ticks before the popup shows do nothing; the first visible one stops the timer, so the
        // menu is read only once.
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        seen.shown = true;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            seen.entries << (action->isEnabled() ? QString() : QStringLiteral("~")) + action->text();
            if (action->isCheckable() && action->isChecked()) seen.checked << action->text();
        }
        QTest::keyClick(menu, Qt::Key(key));
        // A key that triggers nothing, such as a greyed entry's, leaves the menu open, so Escape
        // closes it.
        if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll.start();
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    // Past half a second seen.shown stays false.
    WaitUntil([&] { return seen.shown; }, 500);
    return seen;
}

QStringList UseMenu(QWidget* widget, QPoint at, int key) {
    const MenuSeen seen = ReadMenu(widget, at, key);
    return seen.shown ? seen.entries : QStringList{QStringLiteral("no menu")};
}

QStringList UseMenu(CheckRowList* list, QPoint at, int key) { return UseMenu(list->viewport(), at, key); }
