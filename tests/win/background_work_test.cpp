// Work off the window's thread as the Windows program does it: the MSXML
// reader on a thread of its own, what follows through the window thread's
// posts.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/msxml/msxml_reader.h"
#include "platform/threads/thread_background_work.h"
#include "platform/win32/services/window_thread_post.h"
#include "win32_message_pump.h"

namespace mw {
namespace {

TEST(ThreadBackgroundWorkOnWindows, ReadsADocumentOffTheWindowsThread) {
  win32::WindowThreadPost windowThread;
  ThreadBackgroundWork work(windowThread.poster());
  const std::unique_ptr<BackgroundTask> task = work.createTask();
  MsXmlReader reader;
  const std::shared_ptr<XmlDocument> document = reader.createDocument();
  std::string text = "<MWCONFIG>";
  for (int i = 0; i < 100'000; ++i) text += "<p/>";
  text += "<MWURL>http://localhost/feed</MWURL></MWCONFIG>";

  DWORD worker = 0;
  DWORD followedOn = 0;
  bool loaded = false;
  task->run(
      [document, text, &worker, &loaded] {
        worker = GetCurrentThreadId();
        loaded = document->loadXml(text);
      },
      [&followedOn] { followedOn = GetCurrentThreadId(); });
  ASSERT_TRUE(win32::pumpUntil([&] { return followedOn != 0; }, std::chrono::seconds(60)));
  EXPECT_NE(worker, GetCurrentThreadId());
  EXPECT_EQ(followedOn, GetCurrentThreadId());
  ASSERT_TRUE(loaded);
  const std::optional<XmlElementInfo> feed = document->firstElementByTagName("MWURL");
  ASSERT_TRUE(feed.has_value());
  EXPECT_EQ(feed->firstChildText, "http://localhost/feed");

  // A cancelled run's work ends, and what would have followed never runs.
  std::atomic<bool> worked{false};
  bool followed = false;
  task->run([&worked] { worked = true; }, [&followed] { followed = true; });
  task->cancel();
  win32::pumpFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(worked);
  EXPECT_FALSE(followed);
}

}  // namespace
}  // namespace mw
