/*
 * Reads and writes the user's last choices in [state] through ReadSetting and WriteSetting, one
 * key per choice. Each Keep call rewrites its own key at once. ReadLastChoices reads each key
 * separately and treats what it cannot parse as never chosen.
 */
#include "settings/lastchoices.h"

#include <QFile>

#include "settings/config.h"

namespace {
const QString kSection = QStringLiteral("state");
const QString kExtensionsKey = QStringLiteral("勾选扩展名");
const QString kSourceKey = QStringLiteral("来源");
const QString kFoldersKey = QStringLiteral("勾选目录");
const QString kOutputKey = QStringLiteral("输出");
const QString kFolders = QStringLiteral("本地目录");
const QString kDrives = QStringLiteral("移动磁盘");
// What a read gives back of a value.
constexpr qsizetype kMaxValueBytes = 254;

// Only the two exact words map to a kind; nullopt, other text or added spaces give nullopt.
std::optional<PlaceKind> KindOf(const std::optional<QString>& value) {
    if (value == kFolders) return PlaceKind::CategoryFolders;
    if (value == kDrives) return PlaceKind::RemovableDrives;
    return std::nullopt;
}

QString KindText(PlaceKind kind) { return kind == PlaceKind::CategoryFolders ? kFolders : kDrives; }

// A name is kept only when it comes back from the file as the same bytes.
bool Keepable(const QByteArray& name) {
    if (name.isEmpty() || name.contains('\n') || name.contains('\r') || name.contains('/')) return false;
    // Names that the local file-name encoding cannot carry unchanged through text are dropped, so
    // that a decoded and re-encoded name never points at another folder.
    return QFile::encodeName(QFile::decodeName(name)) == name;
}
}  // namespace

LastChoices ReadLastChoices() {
    LastChoices last;
    // Captions joined as the extension list is: ".mp3.flac"; "" when none was ticked.
    if (const std::optional<QString> ticked = ReadSetting(kSection, kExtensionsKey)) {
        QStringList captions = ticked->split(QLatin1Char('.'));
        // The part before the first dot is dropped. "" gives an empty list rather than nullopt, so
        // "none ticked" stays apart from "never stored"; ".mp3.flac" gives mp3, flac.
        captions.removeFirst();
        last.extensions = captions;
    }
    last.source = KindOf(ReadSetting(kSection, kSourceKey));
    last.output = KindOf(ReadSetting(kSection, kOutputKey));
    // Folder names hold no "/": it parts them.
    const QString folders = ReadSetting(kSection, kFoldersKey).value_or(QString());
    for (const QString& name : folders.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        last.folders.append(QFile::encodeName(name));
    return last;
}

void KeepTickedExtensions(const QStringList& captions) {
    WriteSetting(kSection, kExtensionsKey, captions.isEmpty() ? QString() : QLatin1Char('.') + captions.join('.'));
}

void KeepSourceKind(PlaceKind kind) { WriteSetting(kSection, kSourceKey, KindText(kind)); }

void KeepOutputKind(PlaceKind kind) { WriteSetting(kSection, kOutputKey, KindText(kind)); }

void KeepTickedFolders(const QList<QByteArray>& names) {
    QString value;
    for (const QByteArray& name : names) {
        if (!Keepable(name)) continue;
        const QString next = value.isEmpty() ? QFile::decodeName(name) : value + u'/' + QFile::decodeName(name);
        // Stops at the first name that would pass 254 UTF-8 bytes, so later, shorter names are
        // left out too and the kept names stay a prefix in their order.
        if (next.toUtf8().size() > kMaxValueBytes) break;
        value = next;
    }
    WriteSetting(kSection, kFoldersKey, value);
}
