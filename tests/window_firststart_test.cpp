// What a new user reads on the first start, with no category folder yet, is true of the window
// in front of them: every control the hint names can be found where it says.
#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window, so a right click opens the menu
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include "support/menus.h"
#include "support/qtprint.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {

// A caption as the user reads it: without the mnemonic ("新建(&N)" reads "新建").
QString Read(QString caption) {
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    return caption.remove(QLatin1Char('&'));
}

// The visible control inside `within` whose caption reads `name`: a button, an option or a frame.
QWidget* Visible(QWidget* within, const QString& name) {
    for (QWidget* widget : within->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && Read(button->text()) == name)
            return widget;
        if (auto* frame = qobject_cast<QGroupBox*>(widget); frame && frame->title() == name) return widget;
    }
    return nullptr;
}

// The entries of the menu a right click on the list's empty room opens, read and closed again.
QStringList MenuOnEmptyRoom(CheckRowList* list) {
    return ReadMenu(list->viewport(), list->viewport()->rect().center(), Qt::Key_Escape).entries;
}

class FirstStart : public WindowFixture {};

// Each name the hint quotes is on screen, or the hint names just before it the option that
// brings it: following the hint as written, the user finds every control it speaks of. The
// right click it offers works at once.
TEST_F(FirstStart, TheHintNamesOnlyWhatTheUserCanFind) {
    OpenWindow();
    const QString hint = ui->sourceList->Rows().EmptyText();
    ASSERT_FALSE(hint.isEmpty()) << "no category folder: the source list says what to do";
    QStringList names;
    for (const QRegularExpressionMatch& quoted :
         QRegularExpression(QStringLiteral("[\"“]([^\"”]+)[\"”]")).globalMatch(hint))
        names << quoted.captured(1);
    ASSERT_FALSE(names.isEmpty()) << hint.toStdString();

    QWidget* within = window.get();  // a frame named narrows where the next name is looked for
    QWidget* previous = nullptr;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QWidget* found = Visible(within, name);
        if (!found) {
            auto* option = qobject_cast<QRadioButton*>(previous);
            ASSERT_NE(option, nullptr) << "not on screen, and the hint does not say where it is: "
                                       << hint.toStdString();
            QTest::mouseClick(option, Qt::LeftButton);
            found = Visible(window.get(), name);
            ASSERT_NE(found, nullptr) << "still not on screen after choosing " << Read(option->text()).toStdString();
        }
        within = qobject_cast<QGroupBox*>(found) ? found : window.get();
        previous = found;
    }
    EXPECT_TRUE(Visible(window.get(), QStringLiteral("新建")) || !hint.contains(QStringLiteral("新建")));

    ASSERT_TRUE(hint.contains(QStringLiteral("右击这里")));
    ui->sourceKind[0]->click();  // the source list shows the category folders, as at the start
    ASSERT_EQ(ui->sourceList->Rows().EmptyText(), hint);
    EXPECT_TRUE(MenuOnEmptyRoom(ui->sourceList).contains(QStringLiteral("添加已有文件夹(&A)…")));
}

}  // namespace
