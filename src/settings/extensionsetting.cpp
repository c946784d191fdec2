/*
 * Returns the raw 扩展名 value of [config], head and dots included, after first storing the default
 * when it reads back empty.
 */
#include "settings/extensionsetting.h"

#include "settings/config.h"

namespace {
const QString kListKey = QStringLiteral("扩展名");
const QString kDefaultList = QStringLiteral(".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov");
}  // namespace

QString ExtensionList() {
    QString list = ReadConfig(kListKey);
    if (list.isEmpty()) {
        list = kDefaultList;
        WriteConfig(kListKey, list);
    }
    return list;
}
