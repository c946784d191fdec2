#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include <expected>

#include "settings/extensionlist.h"
#include "window/extensionboxes.h"
#include "window/linequestion.h"
#include "window/messagebox.h"

// The extension frame's menu: add an extension to Tarn.ini's list, or remove the one of the box
// under the mouse. Each writes 扩展名= at once, in the file's own encoding and line ends.

namespace {
QString RefusalText(ExtensionRefusal refusal, const QString& typed) {
    switch (refusal) {
        case ExtensionRefusal::Empty:
            return ExtensionBoxes::tr("请输入扩展名，如 flac。");
        case ExtensionRefusal::NotAName:
            return ExtensionBoxes::tr("“%1”不是扩展名：扩展名只能由英文字母、数字、“-”和“_”组成，最多16个字符。")
                .arg(typed);
        case ExtensionRefusal::AlreadyThere:
            return ExtensionBoxes::tr("已有扩展名%1。").arg(typed);
        case ExtensionRefusal::ListFull:
            return ExtensionBoxes::tr("扩展名列表已满，无法再添加%1。").arg(typed);
        case ExtensionRefusal::LastOne:
            return ExtensionBoxes::tr("%1是列表中最后一个扩展名，不能移除。").arg(typed);
    }
    return {};
}
}  // namespace

// Anywhere on the frame; 移除此扩展名 only on a box of the list ("mp3" is always offered).
void ExtensionBoxes::OnMenu(int box, const QPoint& at) {
    QMenu menu(ui_.window);
    menu.setObjectName(QStringLiteral("ExtensionMenu"));
    QAction* add = menu.addAction(tr("添加扩展名(&A)…"));
    QAction* remove = box > 0 ? menu.addAction(tr("移除此扩展名(&R)")) : nullptr;
    QAction* chosen = menu.exec(at);
    if (chosen && chosen == add) Add();
    if (chosen && chosen == remove) Remove(box);
}

void ExtensionBoxes::Add() {
    OpenLineQuestion(ui_.window, {tr("添加扩展名"), tr("要搜索的扩展名（如 flac）："), {}}, this,
                     [this](const QString& typed) { AddTyped(typed); });
}

// The new box comes ticked and in sight: the user wants to search for it.
void ExtensionBoxes::AddTyped(const QString& typed) {
    if (typed.isEmpty()) return;
    const std::expected<QString, ExtensionRefusal> ext = ExtensionFromTyped(typed);
    if (!ext) return ShowMessage(ui_.window, RefusalText(ext.error(), typed));
    const std::expected<QStringList, ExtensionRefusal> added = AddExtension(*ext);
    if (!added) return ShowMessage(ui_.window, RefusalText(added.error(), *ext));
    Build(*added);
    ui_.extensionBoxes.last()->setChecked(true);
    ShowBox(int(ui_.extensionBoxes.size()) - 1);
    emit BoxesChanged();
    emit TicksChanged();
}

void ExtensionBoxes::Remove(int box) {
    const QString ext = ui_.extensionBoxes[box]->text();
    const std::expected<QStringList, ExtensionRefusal> left = RemoveExtension(ext);
    if (!left) return ShowMessage(ui_.window, RefusalText(left.error(), ext));
    Build(*left);
    emit BoxesChanged();
    emit TicksChanged();
}
