/*
 * Checks spell_checking_languages, which picks dictionary names from a locale environment and the
 * installed dictionaries, and dictionaries_among, which picks those names out of a directory
 * listing. The expected result is the user's languages that have a dictionary, in the user's
 * order, followed by de_DE. Each name appears only once, and a name only appears if it is
 * installed.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/spelling/spell_languages.h"

namespace vellumo::spelling {
namespace {

using Names = std::vector<std::string>;

// What Debian's hunspell-de-de and hunspell-en-us install (de_BE and de_LU are links to de_DE).
const Names kDebian = {"de_BE", "de_DE", "de_LU", "en_US"};

// One row: a label, the locale variables, the installed dictionaries and the languages expected in
// order.
struct Case {
  std::string name;
  LocaleEnvironment env;
  Names installed;
  Names expected;
};

// The case's name in test listings, instead of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class Languages : public ::testing::TestWithParam<Case> {};

// The result must match in both content and order.
TEST_P(Languages, AreTheUsersWithADictionaryThenGerman) {
  const Case& c = GetParam();
  EXPECT_EQ(spell_checking_languages(c.env, c.installed), c.expected);
}

// An environment in which only LANG is set.
LocaleEnvironment lang(std::string value) {
  return {.lang = std::move(value)};
}

// LC_ALL beats LC_MESSAGES, which beats LANG, and an empty value counts as unset. Under C or
// POSIX, even the LANGUAGE list is ignored. LANGUAGE entries come first, in their order, then the
// locale. The codeset and @modifier are dropped and letter case is normalised. A country without a
// dictionary falls back to its language's dictionary, as en_GB does to en_US. A bare "de" takes
// de_DE before de_BE. de_LU keeps its own dictionary and adds de_DE. Entries containing path text
// are skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, Languages,
    ::testing::Values(
        Case{"NothingSetGivesGerman", {}, kDebian, {"de_DE"}},
        Case{"CLocaleGivesGerman", lang("C.UTF-8"), kDebian, {"de_DE"}},
        Case{"LanguageListIgnoredUnderC",
             {.language = "en_US", .lang = "C.UTF-8"},
             kDebian,
             {"de_DE"}},
        Case{"LanguageListIgnoredUnderPosix",
             {.language = "en_US", .lc_all = "POSIX"},
             kDebian,
             {"de_DE"}},
        Case{"GermanLocaleNamesGermanOnce", lang("de_DE.UTF-8"), kDebian, {"de_DE"}},
        Case{"UsersLanguageBeforeGerman", lang("en_US.UTF-8"), kDebian, {"en_US", "de_DE"}},
        Case{"LcAllBeatsTheOthers",
             {.lc_all = "en_US.UTF-8", .lc_messages = "de_DE.UTF-8", .lang = "de_DE.UTF-8"},
             kDebian,
             {"en_US", "de_DE"}},
        Case{"LcMessagesBeatsLang",
             {.lc_messages = "en_US.UTF-8", .lang = "fr_FR.UTF-8"},
             kDebian,
             {"en_US", "de_DE"}},
        Case{"EmptyLcAllCountsAsUnset",
             {.lc_all = "", .lang = "en_US.UTF-8"},
             kDebian,
             {"en_US", "de_DE"}},
        Case{"LanguageListInItsOrderBeforeTheLocale",
             {.language = "en_US:de", .lang = "de_DE.UTF-8"},
             kDebian,
             {"en_US", "de_DE"}},
        Case{"LocaleAfterTheLanguageList",
             {.language = "de", .lang = "en_US.UTF-8"},
             kDebian,
             {"de_DE", "en_US"}},
        Case{"LanguageWithoutDictionaryLeftOut", lang("fr_FR.UTF-8"), kDebian, {"de_DE"}},
        Case{"CountryWithoutDictionaryTakesItsLanguages",
             lang("en_GB.UTF-8"),
             kDebian,
             {"en_US", "de_DE"}},
        Case{"BareLanguageTakesItsMainCountryBeforeOthers",
             {.language = "de:en", .lang = "en_US.UTF-8"},
             kDebian,
             {"de_DE", "en_US"}},
        Case{
            "CountryWithItsOwnDictionaryKeepsIt", lang("de_LU.UTF-8"), kDebian, {"de_LU", "de_DE"}},
        Case{"CodesetAndModifierDropped", lang("de_AT.ISO-8859-15@euro"), kDebian, {"de_DE"}},
        Case{"CaseOfTheLocaleNormalised", lang("EN_us.utf8"), kDebian, {"en_US", "de_DE"}},
        Case{"NonLanguageEntriesSkipped",
             {.language = "../../etc/x:en_US:", .lang = "de_DE/../y"},
             kDebian,
             {"en_US", "de_DE"}},
        Case{"WithoutGermanDictionaryOnlyTheOthers", lang("en_US.UTF-8"), {"en_US"}, {"en_US"}},
        Case{"NoDictionaryAtAll", lang("de_DE.UTF-8"), {}, {}}),
    [](const auto& info) { return info.param.name; });

// Only a stem that has both a .dic and an .aff file counts. en_US.aff alone, it_IT.dic alone,
// README, and the empty stem of ".dic" and ".aff" are all left out.
TEST(Dictionaries, AreDicFilesWithTheirAffixFile) {
  EXPECT_EQ(dictionaries_among({"en_US.aff", "README", "de_DE.dic", "en_US.dic", "fr_FR.aff",
                                "it_IT.dic", "de_DE.aff", ".dic", ".aff"}),
            (Names{"de_DE", "en_US"}));
}

}  // namespace
}  // namespace vellumo::spelling
