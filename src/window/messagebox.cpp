#include "window/messagebox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void ShowMessage(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarn"), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("MainWindow", "确定"));
    box.exec();
}

bool AskYesNo(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarn"), text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("MainWindow", "是(&Y)"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("MainWindow", "否(&N)"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

SpaceAnswer AskSpace(QWidget* owner, const QString& text, bool drives, bool chooseFolders) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarn"), text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* skip =
        drives ? box.addButton(QCoreApplication::translate("MainWindow", "跳过这些驱动器(&S)"), QMessageBox::AcceptRole)
               : nullptr;
    QPushButton* split =
        chooseFolders
            ? box.addButton(QCoreApplication::translate("MainWindow", "每255个分一个文件夹(&G)"), QMessageBox::YesRole)
            : nullptr;
    QPushButton* anyway =
        box.addButton(chooseFolders ? QCoreApplication::translate("MainWindow", "仍然放在一个文件夹(&Y)")
                                    : QCoreApplication::translate("MainWindow", "仍然复制(&Y)"),
                      QMessageBox::YesRole);
    QPushButton* cancel = box.addButton(QCoreApplication::translate("MainWindow", "取消(&N)"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (skip && box.clickedButton() == skip) return SpaceAnswer::Skip;
    if (split && box.clickedButton() == split) return SpaceAnswer::Split;
    if (box.clickedButton() == anyway) return chooseFolders ? SpaceAnswer::OneFolder : SpaceAnswer::Anyway;
    return SpaceAnswer::Cancel;
}
