#include "window/language.h"

#include <QCoreApplication>
#include <QTranslator>

#include "platform/logging.h"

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
}  // namespace

bool WantsEnglish(const QStringList& uiLanguages) {
    if (uiLanguages.isEmpty()) return false;
    const QString& first = uiLanguages.first();
    return first == QLatin1String("en") || first.startsWith(QLatin1String("en-")) ||
           first.startsWith(QLatin1String("en_"));
}

bool ApplyLanguage(const QStringList& uiLanguages) {
    if (!WantsEnglish(uiLanguages)) {
        QCoreApplication::removeTranslator(&English());
        return false;
    }
    QCoreApplication::removeTranslator(&English());  // installed once, however often this is called
    return !English().isEmpty() && QCoreApplication::installTranslator(&English());
}
