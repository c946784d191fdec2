#include "window/linequestion.h"

#include <QCoreApplication>
#include <QInputDialog>

QInputDialog* OpenLineQuestion(QWidget* owner, const LineQuestion& question, const QObject* context,
                               std::function<void(const QString& text)> answered) {
    auto* dialog = new QInputDialog(owner);
    dialog->setWindowTitle(question.title);
    dialog->setLabelText(question.label);
    dialog->setTextValue(question.text);
    dialog->setOkButtonText(QCoreApplication::translate("MainWindow", "确定"));
    dialog->setCancelButtonText(QCoreApplication::translate("MainWindow", "取消"));
    // Queued: the answer, which may show a message of its own, runs once the dialog has closed,
    // not inside the key or click that closed it.
    QObject::connect(
        dialog, &QDialog::finished, context,
        [dialog, answered = std::move(answered)](int result) {
        dialog->deleteLater();
        if (result == QDialog::Accepted) answered(dialog->textValue());
        },
        Qt::QueuedConnection);
    dialog->open();
    return dialog;
}
