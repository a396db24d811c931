// The window's catalogues of translated texts and Qt's own, for its standard dialogs, chosen by
// the user's message languages.
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <string>
#include <vector>

struct TTranslations {
    QString Language; // the catalogues' language ("de"); empty when the texts stay English
    std::vector<std::unique_ptr<QTranslator>> Translators;
};

// Where the program's catalogues (quindle_<language>.qm) are looked for: beside the program, as
// the build leaves them, then where the package installs them.
QStringList TranslationFolders();

// The catalogues of the first of languages for which one of folders holds a catalogue of the
// program that loads: the program's, then Qt's own of that language when Qt has one. A catalogue
// that is missing or broken is passed over, and a text a catalogue lacks stays English.
TTranslations LoadTranslations(const std::vector<std::string>& languages,
                               const QStringList& folders);
