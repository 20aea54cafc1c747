#include "config/server_notices.h"

#include <vector>

#include "platform/failure.h"
#include "platform/shown_text.h"
#include "support/shell_open.h"
#include "support/text.h"

namespace mw {

namespace {

// An error page of a server or proxy is no notice: a body is a document only
// when it is not empty and holds no HTML page.
bool rejected(const std::string& body) { return body.empty() || containsHtmlPage(body); }

// The download address comes from a document fetched over plain HTTP; only a
// web address may reach the shell, never a file, program or script.
void refuseUnlessWebAddress(const std::string& address) {
  if (isWebAddress(address)) return;
  const std::string scheme = addressScheme(address);
  if (scheme.empty()) {
    throw Failure(
        "The download address was refused: it has no scheme, and only http and https "
        "addresses are opened");
  }
  throw Failure("The download address was refused: its scheme \"" + scheme +
                "\" is neither http nor https");
}

}  // namespace

void ServerNotices::ShowServerMessage(std::function<void()> done) noexcept {
  const bool started = trapped(report_, "ShowServerMessage", [&] {
    access_.OpenURL(settings_.MSGURL, [this, done](FetchResult result) {
      trapped(report_, "ShowServerMessage", [&] {
        if (!result.ok) throw Failure(result.failure);
        if (rejected(result.body)) return;
        messageBox_.show(shownText(result.body, kMessageChars, kMessageLines), kTitle,
                         MessageButtons::Ok, MessageIcon::Information);
      });
      done();
    });
  });
  if (!started) done();
}

void ServerNotices::CheckForNewVersion(std::function<void()> done) noexcept {
  const bool started = trapped(report_, "CheckForNewVersion", [&] {
    access_.OpenURL(settings_.VERSIONURL, [this, done](FetchResult result) {
      trapped(report_, "CheckForNewVersion", [&] {
        if (!result.ok) throw Failure(result.failure);
        offerNewVersion(result.body);
      });
      done();
    });
  });
  if (!started) done();
}

void ServerNotices::offerNewVersion(const std::string& body) {
  if (rejected(body)) return;
  const std::vector<std::string> pieces = splitText(body, "$$");
  // Any difference prompts, a lower server version too: the server says
  // which version is current.
  if (pieces.front() == version_) return;
  if (pieces.size() < 2) {
    throw Failure("The version document differs from " + version_ +
                  " but has no \"$$\" and so no prompt");
  }
  if (messageBox_.show(shownText(pieces[1], kMessageChars, kMessageLines), kTitle,
                       MessageButtons::YesNo, MessageIcon::None) != MessageResult::Yes) {
    return;
  }
  refuseUnlessWebAddress(settings_.DOWNLOADURL);
  // The default browser fetches the new version; what it does then is its
  // own affair, so the shell's answer is not looked at.
  shell_.ShellExecute(0, "open", settings_.DOWNLOADURL, "", "", 1);
}

}  // namespace mw
