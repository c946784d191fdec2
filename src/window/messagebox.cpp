/*
 * Builds Tarn's message boxes on MakeBox. A box is either run in a loop of its own and deleted at
 * once (ShowMessage), or opened modal to its window through OpenBox, which deletes it later and
 * passes the outcome to a callback. The yes/no and space questions wrap OpenBox, turning the
 * clicked button into a bool or a SpaceAnswer.
 */
#include "window/messagebox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
QMessageBox* MakeBox(QWidget* owner, const QString& text, QMessageBox::StandardButtons buttons) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Tarn"), text, buttons, owner);
    box->setTextFormat(Qt::PlainText);
    return box;
}

QMessageBox* MakeYesNo(QWidget* owner, const QString& text) {
    QMessageBox* box = MakeBox(owner, text, QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QCoreApplication::translate("MainWindow", "是(&Y)"));
    box->button(QMessageBox::No)->setText(QCoreApplication::translate("MainWindow", "否(&N)"));
    // No is both the default and the Esc button, so neither Enter nor Esc means yes.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}
}  // namespace

QMessageBox* MakeMessage(QWidget* owner, const QString& text) {
    QMessageBox* box = MakeBox(owner, text, QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QCoreApplication::translate("MainWindow", "确定"));
    return box;
}

void ShowMessage(QWidget* owner, const QString& text) {
    QMessageBox* box = MakeMessage(owner, text);
    // exec blocks in a nested event loop, so the box can be deleted as soon as it returns.
    box->exec();
    delete box;
}

QMessageBox* OpenBox(QMessageBox* box, const QObject* context, std::function<void(QMessageBox*)> closed) {
    // finished fires once the box closes, by any button or by Esc. deleteLater waits for the event
    // loop, so the callback can still read clickedButton. Connecting through context drops the
    // slot if context is destroyed first.
    QObject::connect(box, &QDialog::finished, context, [box, closed = std::move(closed)] {
        box->deleteLater();
        if (closed) closed(box);
    });
    box->open();
    return box;
}

void OpenMessage(QWidget* owner, const QString& text, const QObject* context, std::function<void()> closed) {
    OpenBox(MakeMessage(owner, text), context, [closed = std::move(closed)](QMessageBox*) {
        if (closed) closed();
    });
}

QMessageBox* OpenYesNo(QWidget* owner, const QString& text, const QObject* context,
                       std::function<void(bool yes)> answered) {
    return OpenBox(MakeYesNo(owner, text), context, [answered = std::move(answered)](QMessageBox* box) {
        // Any button other than Yes, including the one Esc presses, gives false.
        answered(box->clickedButton() == box->button(QMessageBox::Yes));
    });
}

QMessageBox* OpenSpaceQuestion(QWidget* owner, const QString& text, bool drives, bool chooseFolders,
                               const QObject* context, std::function<void(SpaceAnswer)> answered) {
    // Made with no standard buttons, so the buttons below are the only ones, placed by their
    // roles.
    QMessageBox* box = MakeBox(owner, text, QMessageBox::NoButton);
    QPushButton* skip = drives ? box->addButton(QCoreApplication::translate("MainWindow", "跳过这些驱动器(&S)"),
                                                QMessageBox::AcceptRole)
                               : nullptr;
    QPushButton* split =
        chooseFolders
            ? box->addButton(QCoreApplication::translate("MainWindow", "每255个分一个文件夹(&G)"), QMessageBox::YesRole)
            : nullptr;
    QPushButton* anyway =
        box->addButton(chooseFolders ? QCoreApplication::translate("MainWindow", "仍然放在一个文件夹(&Y)")
                                     : QCoreApplication::translate("MainWindow", "仍然复制(&Y)"),
                       QMessageBox::YesRole);
    QPushButton* cancel =
        box->addButton(QCoreApplication::translate("MainWindow", "取消(&N)"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return OpenBox(box, context,
                   [skip, split, anyway, chooseFolders, answered = std::move(answered)](QMessageBox* box) {
        // Compares against the buttons captured when the box was built. skip and split are null
        // when they were not added, so their checks are guarded. Anything else, the cancel button
        // or Esc, means Cancel. For example, with drives false and chooseFolders true, the anyway
        // button answers OneFolder.
        QAbstractButton* clicked = box->clickedButton();
        if (skip && clicked == skip) return answered(SpaceAnswer::Skip);
        if (split && clicked == split) return answered(SpaceAnswer::Split);
        if (clicked == anyway) return answered(chooseFolders ? SpaceAnswer::OneFolder : SpaceAnswer::Anyway);
        answered(SpaceAnswer::Cancel);
    });
}
