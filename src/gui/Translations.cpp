/*
 * Finds the program's translation catalogue for the user's preferred languages and pairs it with
 * Qt's own, handing both back loaded but not installed.
 */
#include "gui/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

QStringList TranslationFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program + QStringLiteral("/translations"),
            program + QStringLiteral("/../share/quindle/translations")};
}

TTranslations LoadTranslations(const std::vector<std::string>& languages,
                               const QStringList& folders) {
    TTranslations loaded;
    for (const std::string& language : languages) {
        const QString name = QString::fromStdString(language);
        // Language outranks folder: for "de" then "fr", a German catalogue in the second folder
        // wins over a French one in the first.
        for (const QString& folder : folders) {
            const QString path =
                folder + QStringLiteral("/quindle_") + name + QStringLiteral(".qm");
            // Loaded by its exact name: QTranslator would otherwise try shorter names too.
            auto own = std::make_unique<QTranslator>();
            // A catalogue cut short can load with nothing in it.
            if (!QFileInfo(path).isFile() || !own->load(path) || own->isEmpty()) {
                continue;
            }
            loaded.Language = name;
            loaded.Translators.push_back(std::move(own));
            auto qt = std::make_unique<QTranslator>();
            // Qt's catalogue is optional; when it fails to load, the program's is returned alone.
            if (qt->load(QStringLiteral("qtbase_") + name,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                loaded.Translators.push_back(std::move(qt));
            }
            return loaded;
        }
    }
    // Reached when no language had a usable catalogue, with Language and Translators both empty.
    return loaded;
}
