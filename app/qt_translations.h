#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vostrel {

// Qt's own texts (the "はい" and "いいえ" of a message box, the text boxes' menus) in the
// user's language, where Qt's translations are installed.
inline void installQtTranslations(QCoreApplication &app) {
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
}

} // namespace vostrel
