#pragma once
// The shell's own navigation delegate of a web view: allows what it is asked, turns responses it
// cannot show into downloads, reports page loads to the window's hook and claims downloads for the
// window. Main thread only.

#include <memory>

#include "shell/gtk/support/toolkit.h"
#include "shell/navigation.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

std::shared_ptr<NavigationDelegate> make_inner_delegate(WindowRecord& record);

// The engine's download as the navigation delegates see it.
std::shared_ptr<DownloadHandle> make_download_handle(WebKitDownload* download);

}  // namespace vellumo::shell::gtk
