/*
 * Keeps the list of offered extensions in the 扩展名 value of [config]. Each call reads the value
 * afresh through ReadConfig, changes the items and writes the whole value back with WriteConfig,
 * leaving the text before the first "." as it was. ExtensionFromTyped turns the user's typing into
 * the form AddExtension and RemoveExtension take.
 */
#include "settings/extensionlist.h"

#include <QRegularExpression>

#include "settings/config.h"

namespace {
const QString kListKey = QStringLiteral("扩展名");
const QString kDefaultList = QStringLiteral(".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov");
// What a read gives back of a value; longer lists would lose their last extensions.
constexpr qsizetype kMaxValueBytes = 254;

// The stored value cut at its dots: ".mp4.3gp" gives head "" and items mp4, 3gp; "x.mp4" gives
// head "x" and item mp4.
struct StoredList {
    QString head;  // before the first "."
    QStringList items;
};

// Splitting "" yields one empty part, so an absent value gives an empty head and no items.
StoredList Split(const QString& value) {
    QStringList parts = value.split(QLatin1Char('.'));
    const QString head = parts.takeFirst();
    return {head, parts};
}

QString Joined(const StoredList& list) {
    return list.items.isEmpty() ? list.head : list.head + QLatin1Char('.') + list.items.join(QLatin1Char('.'));
}

// mp3 is never stored but is always offered, so it counts as present.
bool Offered(const QStringList& items, const QString& ext) {
    return ext.compare(QLatin1String(kFirstExtension), Qt::CaseInsensitive) == 0 ||
           items.contains(ext, Qt::CaseInsensitive);
}
}  // namespace

QStringList ExtensionList() {
    QString value = ReadConfig(kListKey);
    if (value.isEmpty()) {
        value = kDefaultList;
        WriteConfig(kListKey, value);
    }
    return Split(value).items;
}

std::expected<QString, ExtensionRefusal> ExtensionFromTyped(const QString& typed) {
    QString ext = typed.trimmed().toLower();
    if (ext.startsWith(QLatin1Char('*'))) ext.remove(0, 1);
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (ext.isEmpty()) return std::unexpected(ExtensionRefusal::Empty);
    static const QRegularExpression name(QStringLiteral("^[a-z0-9_-]{1,16}$"));
    if (!name.match(ext).hasMatch()) return std::unexpected(ExtensionRefusal::NotAName);
    return ext;
}

std::expected<QStringList, ExtensionRefusal> AddExtension(const QString& ext) {
    StoredList list = Split(ReadConfig(kListKey));
    // An absent or empty value is taken as the default list, and the new item goes after its last
    // extension.
    if (list.items.isEmpty() && list.head.isEmpty()) list = Split(kDefaultList);
    if (Offered(list.items, ext)) return std::unexpected(ExtensionRefusal::AlreadyThere);
    list.items.append(ext);
    const QString value = Joined(list);
    if (value.toUtf8().size() > kMaxValueBytes) return std::unexpected(ExtensionRefusal::ListFull);
    WriteConfig(kListKey, value);
    return list.items;
}

std::expected<QStringList, ExtensionRefusal> RemoveExtension(const QString& ext) {
    StoredList list = Split(ReadConfig(kListKey));
    // The match is exact in letter case. An empty stored value finds nothing and gives back an
    // empty list.
    const qsizetype at = list.items.indexOf(ext);
    if (at < 0) return list.items;  // gone already
    if (list.items.size() == 1) return std::unexpected(ExtensionRefusal::LastOne);
    list.items.removeAt(at);
    WriteConfig(kListKey, Joined(list));
    return list.items;
}
