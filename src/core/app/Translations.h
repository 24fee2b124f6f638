#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;

// The language of the windows and of pelmoractl. Their texts are written in Chinese; other languages come from
// ":/i18n/pelmora_<language>.qm", built from translations/pelmora_<language>.ts when such a file exists. Qt's own
// texts (standard buttons, file dialogs, network errors) come from Qt's translation catalogues of the same
// language.
namespace Translations {

// The languages the client has texts for: "zh_CN" first, then those of the compiled catalogues.
QStringList availableLanguages();

// The first of the desktop's languages (most preferred first, as QLocale::uiLanguages() lists them) that the client
// has texts for; any Chinese counts as "zh_CN". Chinese when none matches.
QString chooseLanguage(const QStringList& desktopLanguages, const QStringList& available);

// Makes the language the default locale and installs Qt's catalogue and, for a language other than Chinese, the
// client's own on the application, in place of those of the language installed before. Windows made afterwards
// speak the new language; open ones keep their texts. Returns false when Qt's catalogue for the language could not be
// loaded (the texts it covers stay English).
bool install(QCoreApplication* app, const QString& language);

// install() with the language chosen from the desktop's.
bool installForDesktop(QCoreApplication* app);

} // namespace Translations
