// Files and "all of these words" queries whose answers Python computes from the decoded texts
// (all_words_corpus.py), so that every way into the search is held to the same reference.
// QUINDLE_ALL_WORDS_CORPUS names the script.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

struct TAllWordsCase {
    std::string Query; // UTF-8, as typed
    bool CaseSensitive = false;
    bool WholeWords = false;
    std::vector<std::string> Matching; // names in folder/files, sorted
};

// Writes the files into folder/files and returns the cases.
inline std::vector<TAllWordsCase> MakeAllWordsCorpus(const std::string& folder) {
    const std::string command =
        std::string("python3 '") + QUINDLE_ALL_WORDS_CORPUS + "' '" + folder + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("the corpus script failed: " + command);
    }
    std::ifstream in(folder + "/cases.tsv");
    std::vector<TAllWordsCase> cases;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        TAllWordsCase c;
        std::string sensitive;
        std::string whole;
        std::string matching;
        std::getline(fields, c.Query, '\t');
        std::getline(fields, sensitive, '\t');
        std::getline(fields, whole, '\t');
        std::getline(fields, matching);
        c.CaseSensitive = sensitive == "1";
        c.WholeWords = whole == "1";
        std::istringstream names(matching);
        for (std::string name; std::getline(names, name, ',');) {
            c.Matching.push_back(name);
        }
        cases.push_back(std::move(c));
    }
    if (cases.empty()) {
        throw std::runtime_error("the corpus script wrote no cases");
    }
    return cases;
}

} // namespace testing_support
