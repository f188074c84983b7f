/*
 * Provides the shell's default delegate for a window, plus the download handle wrapper it works
 * with. Every action is allowed. A response is allowed only when it can be shown and is not an
 * attachment; any other response becomes a download. Commit and finish are passed to the window's
 * on_page_load hook as Started and Finished, each with the view's current URI. Downloads are
 * handed to the core through claim, where the handle's claimed flag lets each handle reach
 * claim_download once.
 */
#include "shell/gtk/navigation/inner_delegate.h"

#include "glib_owners/owners.h"
#include "shell/gtk/app_core.h"
#include "shell/gtk/support/text.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

class InnerDelegate final : public NavigationDelegate {
 public:
  // The delegate keeps only a reference, so the record must outlive it.
  explicit InnerDelegate(WindowRecord& record) : record_(record) {}

  void decide_policy_for_action(NativeWebView&, const NavigationAction&,
                                DecisionHandler decide) override {
    decide(Policy::Allow);
  }
  void decide_policy_for_response(NativeWebView&, const NavigationResponse& response,
                                  DecisionHandler decide) override {
    // As a browser does: what it cannot show, or what the server marks as an attachment, is saved.
    decide(response.can_show_mime_type && !response.attachment ? Policy::Allow : Policy::Download);
  }
  void did_commit(NativeWebView&) override { page_load(PageLoadPhase::Started); }
  void did_finish(NativeWebView&) override { page_load(PageLoadPhase::Finished); }
  void response_did_become_download(NativeWebView&, const NavigationResponse&,
                                    std::shared_ptr<DownloadHandle> download) override {
    claim(download);
  }

 private:
  void page_load(PageLoadPhase phase) {
    // With no hook set, page loads are not reported.
    if (!record_.spec.on_page_load)
      return;
    record_.spec.on_page_load(
        PageLoadEvent{phase, text_or_empty(webkit_web_view_get_uri(record_.view.get()))});
  }
  void claim(const std::shared_ptr<DownloadHandle>& download);

  WindowRecord& record_;
};

class GtkDownloadHandle final : public DownloadHandle {
 public:
  explicit GtkDownloadHandle(WebKitDownload* d)
      : download_(glib::GObjectPtr<WebKitDownload>::ref(d)) {}
  std::string url() const override {
    WebKitURIRequest* request = webkit_download_get_request(download_.get());
    // A download with no request gives an empty URL.
    return request != nullptr ? text_or_empty(webkit_uri_request_get_uri(request)) : "";
  }
  WebKitDownload* get() const { return download_.get(); }
  bool claimed = false;

 private:
  glib::GObjectPtr<WebKitDownload> download_;
};

void InnerDelegate::claim(const std::shared_ptr<DownloadHandle>& download) {
  // Handles not made by make_download_handle fail the cast and are ignored; a second claim of the
  // same handle does nothing.
  auto* handle = dynamic_cast<GtkDownloadHandle*>(download.get());
  if (handle == nullptr || handle->claimed)
    return;
  handle->claimed = true;
  record_.core->claim_download(record_, handle->get());
}

}  // namespace

std::shared_ptr<NavigationDelegate> make_inner_delegate(WindowRecord& record) {
  return std::make_shared<InnerDelegate>(record);
}

std::shared_ptr<DownloadHandle> make_download_handle(WebKitDownload* download) {
  return std::make_shared<GtkDownloadHandle>(download);
}

}  // namespace vellumo::shell::gtk
