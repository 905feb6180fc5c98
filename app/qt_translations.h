#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vostrel {

// Qt's own texts (the "はい" and "いいえ" of a message box, the text boxes' menus) in
// Japanese, as the whole window is, whatever the user's locale: under LANG=C or an English
// locale the boxes would say Yes and No. Qt's translations are Debian's
// qt6-translations-l10n.
inline void installQtTranslations(QCoreApplication &app) {
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}

} // namespace vostrel
