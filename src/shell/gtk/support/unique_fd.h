#pragma once
// An owned file descriptor, closed when its owner goes: the one of core/files, for the backend's
// sockets and folders alike. Any thread, one owner at a time.

#include "core/files/unique_fd.h"

namespace vellumo::shell::gtk {

using UniqueFd = files::UniqueFd;

}  // namespace vellumo::shell::gtk
