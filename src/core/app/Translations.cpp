#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

const QString kChinese = QStringLiteral("zh_CN");
const QString kOwnCatalogues = QStringLiteral(":/i18n");

// "en-US", "en_US" and "en" all name the language "en"; Chinese in any script or region is the source language.
QString languageOf(const QString& uiLanguage)
{
    QString name = uiLanguage;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = name.section(QLatin1Char('_'), 0, 0).toLower();
    return language == QLatin1String("zh") ? kChinese : language;
}

// The catalogues of the language installed last; a new language replaces them.
QList<QPointer<QTranslator>>& installedCatalogues()
{
    static QList<QPointer<QTranslator>> list;
    return list;
}

bool installCatalogue(QCoreApplication* app, const QString& file, const QString& directory)
{
    auto* translator = new QTranslator(app);
    if (!translator->load(file, directory)) {
        delete translator;
        return false;
    }
    app->installTranslator(translator);
    installedCatalogues() << translator;
    return true;
}

void removeCatalogues(QCoreApplication* app)
{
    for (const QPointer<QTranslator>& translator : std::as_const(installedCatalogues())) {
        if (translator) {
            app->removeTranslator(translator);
            delete translator;
        }
    }
    installedCatalogues().clear();
}

} // namespace

namespace Translations {

QStringList availableLanguages()
{
    QStringList languages{kChinese};
    const QStringList files = QDir(kOwnCatalogues).entryList({QStringLiteral("pelmora_*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString language = file.mid(8, file.size() - 8 - 3);
        if (!languages.contains(language))
            languages << language;
    }
    return languages;
}

QString chooseLanguage(const QStringList& desktopLanguages, const QStringList& available)
{
    for (const QString& ui : desktopLanguages) {
        const QString language = languageOf(ui);
        if (available.contains(language))
            return language;
    }
    return kChinese;
}

bool install(QCoreApplication* app, const QString& language)
{
    // Dates, sizes and month names that Qt's widgets write (date pickers, the file dialog) follow the language.
    QLocale::setDefault(QLocale(language));
    removeCatalogues(app);
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_" is the meta catalogue that pulls in qtbase and the other modules' catalogues.
    const bool qtLoaded = installCatalogue(app, QStringLiteral("qt_") + language, qtDir) ||
                          installCatalogue(app, QStringLiteral("qtbase_") + language, qtDir);
    if (language != kChinese)
        installCatalogue(app, QStringLiteral("pelmora_") + language, kOwnCatalogues);
    return qtLoaded;
}

bool installForDesktop(QCoreApplication* app)
{
    return install(app, chooseLanguage(QLocale::system().uiLanguages(), availableLanguages()));
}

} // namespace Translations
