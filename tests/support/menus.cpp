#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window, so a right click opens the menu
#include "support/menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "support/waituntil.h"
#include "window/checkrowlist.h"

QStringList UseMenu(QWidget* widget, QPoint at, int key) {
    QStringList entries{QStringLiteral("no menu")};
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        seen = true;
        entries.clear();
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << (action->isEnabled() ? QString() : QStringLiteral("~")) + action->text();
        QTest::keyClick(menu, Qt::Key(key));
        if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll.start();
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    WaitUntil([&] { return seen; }, 500);
    return entries;
}

QStringList UseMenu(CheckRowList* list, QPoint at, int key) { return UseMenu(list->viewport(), at, key); }
