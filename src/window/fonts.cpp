/*
 * Makes a QFont at the given point size from the first installed family among three candidates,
 * else the generic monospace family, with a typewriter style hint.
 */
#include "window/fonts.h"

#include <QFontDatabase>
#include <QStringList>

QFont SongFont(double pointSize) {
    // Looked up once per process: the static's lambda runs on the first call only, and the family
    // name is case-insensitively matched.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& name :
             {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans Mono CJK SC")}) {
            if (families.contains(name, Qt::CaseInsensitive)) return name;
        }
        return QStringLiteral("monospace");
    }();
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
