#include "shell/gtk/process/spell_checking.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/spelling/spell_languages.h"
#include "shell/gtk/support/text.h"

namespace vellumo::shell::gtk {
namespace {

// The engine's spell checker does not say which dictionaries it has; Debian puts every hunspell
// dictionary into one folder, so that folder is the answer. A folder that cannot be read has none.
std::vector<std::string> installed_dictionaries() {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(spelling::kDictionaryFolder, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec))
      names.push_back(it->path().filename().string());
  }
  return spelling::dictionaries_among(names);
}

}  // namespace

void apply_spell_checking(EngineSession* session) {
  const spelling::LocaleEnvironment locale{.language = env("LANGUAGE"),
                                           .lc_all = env("LC_ALL"),
                                           .lc_messages = env("LC_MESSAGES"),
                                           .lang = env("LANG")};
  std::vector<std::string> languages =
      spelling::spell_checking_languages(locale, installed_dictionaries());
  if (languages.empty())
    return;
  std::vector<const char*> list;
  for (const std::string& language : languages)
    list.push_back(language.c_str());
  list.push_back(nullptr);
  WebKitWebContext* context = tk::web_context_of(session);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace vellumo::shell::gtk
