/*
 * Polls the search button's label, handling events in 10 ms slices, until it shows its idle text
 * again or 30 seconds pass.
 */
#include "support/searchwait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

void WaitForSearchEnd(QPushButton* find) {
    QElapsedTimer timer;
    timer.start();
    while (find->text() != QStringLiteral("搜索(&S)")) {
        if (timer.elapsed() > 30000) {
            ADD_FAILURE() << "the search did not end";
            return;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
