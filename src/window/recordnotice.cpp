/*
 * Shows a non-modal OK box giving the copy record's full path in the program folder and the text
 * for the errno value, then returns at once.
 */
#include "window/recordnotice.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "settings/copyrecord.h"
#include "settings/programfolder.h"
#include "text/paths.h"
#include "window/errnotext.h"

void SayRecordFailed(QWidget* window, int error) {
    const QString path = QFile::decodeName(JoinPath(ProgramFolder(), QFile::encodeName(CopyRecordName())));
    const QString text = QCoreApplication::translate("RecordNotice", "无法写入复制记录 %1：%2。\n复制照常进行。")
                             .arg(path, ErrnoText(error));
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Tarn"), text, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("RecordNotice"));
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Ok)->setText(QCoreApplication::translate("MainWindow", "确定"));
    // The box frees itself when it is closed, since no caller keeps the pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
