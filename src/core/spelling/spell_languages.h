#pragma once
// Which dictionaries the page's spell checking uses: the user's languages, from the locale
// environment, that have a dictionary on this machine, and German, the service's own language,
// always. Pure functions; any thread.

#include <optional>
#include <string>
#include <vector>

namespace vellumo::spelling {

// Where Debian's spelling dictionaries live: NAME.dic beside NAME.aff, NAME like "de_DE".
inline constexpr const char* kDictionaryFolder = "/usr/share/hunspell";
// The service's language: checked whatever the locale says, when its dictionary is installed.
inline constexpr const char* kServiceLanguage = "de_DE";

// The locale variables as the process sees them; unset is nullopt.
struct LocaleEnvironment {
  // LANGUAGE: a colon list, gettext's order of preference.
  std::optional<std::string> language = std::nullopt;
  std::optional<std::string> lc_all = std::nullopt;
  std::optional<std::string> lc_messages = std::nullopt;
  std::optional<std::string> lang = std::nullopt;
};

// The user's languages in order of preference, as "ll" or "ll_CC" without codeset or modifier.
// LC_ALL beats LC_MESSAGES beats LANG (the first that is set and not empty); LANGUAGE goes before
// that locale but, as gettext does, only when the locale is not "C" or "POSIX".
std::vector<std::string> preferred_languages(const LocaleEnvironment& env);

// The dictionaries to check with, by the names in `installed`, in order of preference, each once:
// a language's own dictionary ("de_AT"), else one of the same language, its main country first
// ("de_DE" for "de" or "de_CH"); then the service's language. A language with no dictionary of
// its language is left out, so the list may be empty.
std::vector<std::string> spell_checking_languages(const LocaleEnvironment& env,
                                                  const std::vector<std::string>& installed);

// The dictionary names among file names of the dictionary folder: "NAME.dic" with "NAME.aff"
// beside it, sorted.
std::vector<std::string> dictionaries_among(const std::vector<std::string>& file_names);

}  // namespace vellumo::spelling
