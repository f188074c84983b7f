/*
 * Keeps the token-to-user map of the session table and reads a cookie's value out of a Cookie
 * header. start_session makes and stores a token, session_user looks one up, and end_session
 * removes one. cookie_value is how a caller gets the token to pass to them.
 */
#include "sessions.h"

#include <random>

namespace vellumo::demo {

std::string start_session(SessionTable& table, std::string user) {
  // Tokens only need to be unguessable for a demo on loopback; random_device is the kernel's
  // generator on Linux.
  static constexpr char kHex[] = "0123456789abcdef";
  // Each of the four draws gives eight hex digits, low nibble first, so a token has 32 digits. A
  // token already in the table is drawn again, so no live session is overwritten.
  std::random_device random;
  std::string token;
  do {
    token.clear();
    for (int i = 0; i < 4; ++i) {
      unsigned word = random();
      for (int j = 0; j < 8; ++j) {
        token += kHex[(word >> (4 * j)) & 0xf];
      }
    }
  } while (table.user_by_token.contains(token));
  table.user_by_token.emplace(token, std::move(user));
  return token;
}

std::optional<std::string> session_user(const SessionTable& table, std::string_view token) {
  auto it = table.user_by_token.find(token);
  if (it == table.user_by_token.end()) {
    return std::nullopt;
  }
  return it->second;
}

void end_session(SessionTable& table, std::string_view token) {
  // An unknown token is ignored.
  if (auto it = table.user_by_token.find(token); it != table.user_by_token.end()) {
    table.user_by_token.erase(it);
  }
}

std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
      s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
      s.remove_suffix(1);
    }
    return s;
  };
  while (!cookie_header.empty()) {
    auto semi = cookie_header.find(';');
    std::string_view pair = trim(cookie_header.substr(0, semi));
    cookie_header =
        semi == std::string_view::npos ? std::string_view{} : cookie_header.substr(semi + 1);
    auto eq = pair.find('=');
    if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == name) {
      return std::string(trim(pair.substr(eq + 1)));
    }
  }
  return std::nullopt;
}

}  // namespace vellumo::demo
