#include "window/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "settings/settingslog.h"

namespace {
QTranslator& English() {
    static QTranslator* translator = [] {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (!t->load(QStringLiteral(":/i18n/tarn_en.qm")))
            qCWarning(lcSettings) << "the English translation is missing from the program";
        return t;
    }();
    return *translator;
}
// Qt's own Chinese for what it draws itself ("显示详细信息...", the text boxes' menus), where the
// system has it; without it those few texts stay in English.
QTranslator& QtChinese() {
    static QTranslator* translator = [] {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            qCInfo(lcSettings) << "Qt's Chinese translation is not installed";
        return t;
    }();
    return *translator;
}
}  // namespace

bool WantsEnglish(const QStringList& uiLanguages) {
    if (uiLanguages.isEmpty()) return false;
    const QString& first = uiLanguages.first();
    return first == QLatin1String("en") || first.startsWith(QLatin1String("en-")) ||
           first.startsWith(QLatin1String("en_"));
}

bool ApplyLanguage(const QStringList& uiLanguages) {
    QCoreApplication::removeTranslator(&English());  // installed once, however often this is called
    QCoreApplication::removeTranslator(&QtChinese());
    if (!WantsEnglish(uiLanguages)) {
        if (!QtChinese().isEmpty()) QCoreApplication::installTranslator(&QtChinese());
        return false;
    }
    return !English().isEmpty() && QCoreApplication::installTranslator(&English());
}
