#pragma once
// Sign-in sessions of the demo service: a token in a cookie stands for a user name. The table
// lives on the service thread and is touched only there; the free functions are pure apart from
// the table they are given.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vellumo::demo {

struct SessionTable {
  std::map<std::string, std::string, std::less<>> user_by_token;
};

// Starts a session for `user` and returns its new random token (32 hex digits).
std::string start_session(SessionTable& table, std::string user);
// The user of a live session, or nothing for an unknown token.
std::optional<std::string> session_user(const SessionTable& table, std::string_view token);
void end_session(SessionTable& table, std::string_view token);

// The value of cookie `name` in a Cookie request header ("a=1; b=2"), or nothing.
std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name);

}  // namespace vellumo::demo
