// Names on a stick, labels and a service's words reach the user exactly as they are: wherever the
// window shows them, markup in them is shown as characters, never drawn as pictures or headings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "support/fakeudisks_eject.h"
#include "support/fakeudisks_format.h"
#include "support/formatdialogdriver.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/shown.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"

namespace {
// Markup as a stick, a label or a service may hold it: drawn as markup, it would show a picture
// or a heading and hide these very characters.
const QString kLabel = QStringLiteral("<img src=\"x.png\">");
const QByteArray kFolder = "<h1>歌";
const QByteArray kFile = "<img src=\"cover.png\">歌.mp3";
const QString kServiceSays = QStringLiteral("<h1>Boom</h1><img src=\"x.png\">");

class PlainText : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        root.WriteFile("Tarn/" + kFolder + "/" + kFile, "la la la");
        stick = fake.AddDrive({.label = kLabel});
        fakeformat::AddFormatMethods(stick);
        fakeformat::FailFormat(stick, kServiceSays);
        fakeeject::AddEjectMethods(stick);
        fakeeject::FailUnmount(stick, kServiceSays);
        OpenWindow();
        ASSERT_EQ(RowTexts(ui->destinationList).size(), 1);
    }

    // The tooltip a list shows where the mouse rests on a row, as the user reads it.
    static QString ToolTipOf(CheckRowList* list, int row) {
        QTest::mouseMove(list->viewport(), list->visualRect(list->Rows().index(row)).center());
        WaitUntil([] { return !ShownToolTip().isEmpty(); }, 3000);
        return ShownToolTip();
    }
    // What the first message box an action shows reads, as the user reads it; each box is closed,
    // and a name asked for is answered with answer.
    static QString MessageOf(const std::function<void()>& action, const QString& answer = {}) {
        QString shown;
        RespondToModals(
            [&] {
            action();
            WaitUntil([&] { return !shown.isEmpty(); });
            },
            [&](QWidget* modal) {
            if (qobject_cast<QInputDialog*>(modal)) return AnswerInput(answer)(modal);
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << modal->metaObject()->className();
            if (shown.isEmpty()) shown = ShownText(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
            box->buttons().first()->click();
        });
        return shown;
    }

    QString stick;
};

TEST_F(PlainText, OutsideTextsAreShownAsTheyAre) {
    const QString file = QString::fromUtf8(kFile);
    const QString folder = QString::fromUtf8(kFolder);
    // The drive row's tooltip names the label.
    EXPECT_TRUE(ToolTipOf(ui->destinationList, 0).contains(QStringLiteral("卷标：") + kLabel))
        << ToolTipOf(ui->destinationList, 0).toStdString();

    // A found file's tooltip names its path.
    ClickRow(ui->sourceList, int(RowTexts(ui->sourceList).indexOf(folder)));
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);
    ASSERT_EQ(ui->sourceList->Rows().Count(), 1);
    EXPECT_TRUE(ToolTipOf(ui->sourceList, 0)
                    .startsWith(QFile::decodeName(program) + QLatin1Char('/') + folder + QLatin1Char('/') + file))
        << ToolTipOf(ui->sourceList, 0).toStdString();

    // The format dialog names the drive by its label, in the dialog and in the question before a
    // format, and shows what the service said of a format that failed.
    ClickRow(ui->destinationList, 0);
    QString dialogName, question, status;
    RespondToModals([&] { ui->formatOrNewButton->click(); },
                    [&](QWidget* modal) {
        auto* dialog = qobject_cast<FormatDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        dialogName = ShownText(dialog->DriveName);
        // 开始 can be clicked once UDisks2 has said which file systems it can make.
        ASSERT_TRUE(WaitUntil([dialog] { return dialog->StartButton->isEnabled(); }));
        RespondToModals([dialog] { QTest::mouseClick(dialog->StartButton, Qt::LeftButton); },
                        [&](QWidget* box) {
            auto* confirm = qobject_cast<QMessageBox*>(box);
            if (!confirm) return;
            question = ShownText(confirm->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
            confirm->button(QMessageBox::Yes)->click();
        });
        formatdriver::WaitWhileBusy(dialog);
        status = ShownText(dialog->Status);
        dialog->CloseButton->click();
    });
    EXPECT_TRUE(dialogName.contains(kLabel)) << dialogName.toStdString();
    EXPECT_TRUE(question.contains(kLabel)) << question.toStdString();
    EXPECT_TRUE(status.contains(kServiceSays)) << status.toStdString();

    // The box after an eject the service refused gives its words.
    ASSERT_TRUE(WaitUntil([&] { return RowTexts(ui->destinationList).size() == 1; }));
    const QString ejected = MessageOf([&] {
        QTimer::singleShot(0, [] {
            WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) QTest::keyClick(menu, Qt::Key_E);
        });
        // A right click on the row, given to the window as the mouse gives it.
        const QPoint row = ui->destinationList->visualRect(ui->destinationList->Rows().index(0)).center();
        const QPoint at = ui->destinationList->viewport()->mapTo(window.get(), row);
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    });
    EXPECT_TRUE(ejected.contains(kServiceSays)) << ejected.toStdString();

    // A message box naming a category folder.
    ui->destinationKind[1]->click();
    const QString exists = MessageOf([&] { ui->formatOrNewButton->click(); }, folder);
    EXPECT_TRUE(exists.contains(QStringLiteral("“") + folder + QStringLiteral("”"))) << exists.toStdString();
}
}  // namespace
