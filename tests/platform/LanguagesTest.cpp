/*
 * Checks how MessageLanguages turns locale variables into an ordered list of languages to try.
 * Each case carries its own environment as a map, handed over through a lookup function, so the
 * settings of the machine running the tests play no part. One parameterised body compares the
 * whole list, order included.
 */
#include "platform/Languages.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Name also becomes the test's suffix, so it must be unique and hold only characters valid in a
// test name. A variable missing from Environment is unset, which differs from one set to "".
struct TLanguagesCase {
    const char* Name;
    std::map<std::string, std::string> Environment;
    std::vector<std::string> Languages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct.
void PrintTo(const TLanguagesCase& c, std::ostream* os) {
    *os << c.Name;
}

class MessageLanguagesTest : public ::testing::TestWithParam<TLanguagesCase> {};

TEST_P(MessageLanguagesTest, FromTheEnvironment) {
    const TLanguagesCase& c = GetParam();
    // Mimics getenv: null for an unset variable, otherwise a pointer into the case's own string,
    // which outlives the call.
    const auto getEnv = [&c](const char* name) -> const char* {
        const auto found = c.Environment.find(name);
        return found == c.Environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(platform::MessageLanguages(getEnv), c.Languages);
}

// For ":x:de::fr_FR" with LANG de_DE.UTF-8, the empty entries and "x" drop out, de stays, and
// fr_FR is followed by its bare fr. LANG then adds de_DE, but not de, which is already listed. In
// "es:en_GB:de", en_GB stops the list after es, so LANG adds nothing either.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLanguagesTest,
    ::testing::Values(
        TLanguagesCase{"NothingSet", {}, {}},
        TLanguagesCase{"Lang", {{"LANG", "de_DE.UTF-8"}}, {"de_DE", "de"}},
        TLanguagesCase{"ModifierAndCodeset", {{"LANG", "fr_BE.ISO-8859-15@euro"}}, {"fr_BE", "fr"}},
        TLanguagesCase{"LcMessagesBeforeLang",
                       {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}},
                       {"es_ES", "es"}},
        TLanguagesCase{
            "LcAllBeforeLcMessages",
            {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}, {"LANG", "de_DE"}},
            {"fr_FR", "fr"}},
        TLanguagesCase{"EmptyCountsAsUnset",
                       {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "es_MX.UTF-8"}},
                       {"es_MX", "es"}},
        TLanguagesCase{"LanguageListFirst",
                       {{"LANGUAGE", "fr_CA:es"}, {"LANG", "de_DE.UTF-8"}},
                       {"fr_CA", "fr", "es", "de_DE", "de"}},
        TLanguagesCase{"LanguageListSkipsEmptyAndBadEntries",
                       {{"LANGUAGE", ":x:de::fr_FR"}, {"LANG", "de_DE.UTF-8"}},
                       {"de", "fr_FR", "fr", "de_DE"}},
        // gettext ignores LANGUAGE in the C locale, whose output scripts and help2man rely on.
        TLanguagesCase{"CLocaleIgnoresLanguage", {{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, {}},
        TLanguagesCase{"CUtf8IgnoresLanguage", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, {}},
        TLanguagesCase{"PosixIgnoresLanguage", {{"LANGUAGE", "de"}, {"LANG", "POSIX"}}, {}},
        TLanguagesCase{"NoLocaleIgnoresLanguage", {{"LANGUAGE", "de"}}, {}},
        TLanguagesCase{
            "EnglishEndsTheList", {{"LANGUAGE", "es:en_GB:de"}, {"LANG", "de_DE.UTF-8"}}, {"es"}},
        TLanguagesCase{"EnglishLocale", {{"LANG", "en_US.UTF-8"}}, {}},
        TLanguagesCase{"UnknownLanguageKept", {{"LANG", "xx_YY.UTF-8"}}, {"xx_YY", "xx"}}),
    [](const ::testing::TestParamInfo<TLanguagesCase>& info) { return info.param.Name; });

} // namespace
