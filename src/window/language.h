#pragma once
#include <QStringList>

// Chinese is the language the texts are written in; English is the one translation.

// Whether a desktop whose UI languages come in this order (as QLocale::uiLanguages gives them)
// gets the English interface: only when the first of them is English.
bool WantsEnglish(const QStringList& uiLanguages);

// Shows the interface in English or Chinese for these UI languages, from now on: installs the
// built-in English translation on the application, or removes it. Returns whether English is on.
bool ApplyLanguage(const QStringList& uiLanguages);
