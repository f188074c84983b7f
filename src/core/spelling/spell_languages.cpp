/*
 * Derives spell-checking dictionaries from the locale variables. preferred_languages turns
 * LANGUAGE and the first set locale variable into normalised codes. spell_checking_languages adds
 * the service language and maps each code to an installed dictionary. dictionaries_among treats a
 * stem as a dictionary when both its .dic and .aff files exist. Each step keeps order and drops
 * duplicates.
 */
#include "core/spelling/spell_languages.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "core/support/ascii.h"

namespace vellumo::spelling {
namespace {

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool all_of_letters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// "de_DE.UTF-8@euro" -> "de_DE"; "de" -> "de"; nothing for "C", "POSIX" or anything that is not a
// language: such a value names no dictionary.
std::optional<std::string> language_of(std::string_view locale) {
  // Example: "de_de.UTF-8" is cut to "de_de", and lowering the code and raising the country gives
  // "de_DE"; "C" fails the length test.
  locale = locale.substr(0, locale.find_first_of(".@"));
  const auto underscore = locale.find('_');
  std::string_view code = locale.substr(0, underscore);
  if (code.size() < 2 || code.size() > 3 || !all_of_letters(code))
    return std::nullopt;
  std::string out = ascii_lower(code);
  if (underscore == std::string_view::npos)
    return out;
  std::string_view country = locale.substr(underscore + 1);
  // A country that is not two letters, like "es_419", rejects the whole locale instead of falling
  // back to the bare language.
  if (country.size() != 2 || !all_of_letters(country))
    return std::nullopt;
  out += '_';
  for (char c : country)
    out += upper(c);
  return out;
}

std::optional<std::string> first_set(const LocaleEnvironment& env) {
  // A variable set to an empty string counts as unset, and the next one is asked.
  for (const auto* value : {&env.lc_all, &env.lc_messages, &env.lang})
    if (*value && !(*value)->empty())
      return **value;
  return std::nullopt;
}

// The installed dictionary for one language, by the order described in the header.
std::optional<std::string> dictionary_for(const std::string& wanted,
                                          const std::vector<std::string>& installed) {
  const auto has = [&](const std::string& name) {
    return std::find(installed.begin(), installed.end(), name) != installed.end();
  };
  if (has(wanted))
    return wanted;
  // After an exact match, the order is the bare code, then the code with its own upper-cased
  // country, then the alphabetically first installed code_XX. Example: "de_AT" with "de_CH" and
  // "de_DE" installed gives "de_DE"; with only "de_CH" and "de_LI" installed it gives "de_CH".
  const std::string code = wanted.substr(0, wanted.find('_'));
  std::string main_country = code + "_";
  for (char c : code)
    main_country += upper(c);
  for (const std::string& candidate : {code, main_country})
    if (has(candidate))
      return candidate;
  std::vector<std::string> same_language;
  for (const std::string& name : installed)
    if (name.rfind(code + "_", 0) == 0)
      same_language.push_back(name);
  if (same_language.empty())
    return std::nullopt;
  return *std::min_element(same_language.begin(), same_language.end());
}

}  // namespace

std::vector<std::string> preferred_languages(const LocaleEnvironment& env) {
  std::vector<std::string> out;
  const auto add = [&](std::string_view locale) {
    if (auto language = language_of(locale);
        language && std::find(out.begin(), out.end(), *language) == out.end())
      out.push_back(*language);
  };
  const std::optional<std::string> locale = first_set(env);
  // gettext ignores LANGUAGE under the "C" locale (also when nothing is set); so does the desktop.
  const std::string name = locale ? locale->substr(0, locale->find_first_of(".@")) : "C";
  if (name != "C" && name != "POSIX" && env.language) {
    std::string_view list = *env.language;
    while (!list.empty()) {
      const auto colon = list.find(':');
      // Empty items between colons fail language_of and are skipped.
      add(list.substr(0, colon));
      list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
  }
  // The locale itself comes after LANGUAGE's entries and adds nothing if it is already listed.
  if (locale)
    add(*locale);
  return out;
}

std::vector<std::string> spell_checking_languages(const LocaleEnvironment& env,
                                                  const std::vector<std::string>& installed) {
  std::vector<std::string> wanted = preferred_languages(env);
  // Added in every case, so the service language's dictionary joins whenever one is installed,
  // even with no locale set.
  wanted.push_back(kServiceLanguage);
  std::vector<std::string> out;
  for (const std::string& language : wanted) {
    auto dictionary = dictionary_for(language, installed);
    // Two languages can fall back to one dictionary, e.g. "de" and "de_AT" both to "de_DE"; it is
    // listed once.
    if (dictionary && std::find(out.begin(), out.end(), *dictionary) == out.end())
      out.push_back(*dictionary);
  }
  return out;
}

std::vector<std::string> dictionaries_among(const std::vector<std::string>& file_names) {
  // The set sorts and deduplicates the names, so the output is in byte order; ".dic" alone, with
  // an empty stem, fails the size test.
  const std::set<std::string> names(file_names.begin(), file_names.end());
  std::vector<std::string> out;
  for (const std::string& name : names) {
    constexpr std::string_view kDic = ".dic";
    if (name.size() <= kDic.size() ||
        name.compare(name.size() - kDic.size(), kDic.size(), kDic) != 0)
      continue;
    const std::string stem = name.substr(0, name.size() - kDic.size());
    if (names.count(stem + ".aff") != 0)
      out.push_back(stem);
  }
  return out;
}

}  // namespace vellumo::spelling
