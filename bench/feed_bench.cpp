// Parse throughput of the quote feed and the cost of one refresh cycle.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/config_elements.h"
#include "config/internet_access.h"
#include "fakes/fake_face.h"
#include "fakes/fake_services.h"
#include "fakes/fake_timer.h"
#include "fakes/log_capture.h"
#include "platform/expat/expat_xml_reader.h"
#include "ticker/quote_feed.h"
#include "ticker/quote_ticker.h"

namespace {

using namespace mw;
using namespace mw::test;

std::string makeFeed(std::int64_t rows) {
  std::string text;
  for (std::int64_t i = 0; i < rows; ++i) {
    if (i > 0) text += '$';
    text += "USDINR " + std::to_string(i) + "DEC2026|83.4525|-0.1250|-";
  }
  return text + "#1523.45|98231|83.4012|16-Dec-2026#14:32:05";
}

// Everything a feed or a ticker needs, over fakes.
struct Rig : LogCapture {
  FakeInternetSettings internetSettings;
  FakeHttp http;
  const std::unique_ptr<HttpTransfer> transfer = http.createTransfer(HttpTransfer::kFeedTimeout);
  InternetAccess access{internetSettings, *transfer};
};

void BM_ParseFeed(benchmark::State& state) {
  Rig rig;
  QuoteSnapshot snapshot;
  QuoteFeed feed(rig.access, snapshot, rig.report);
  const std::string text = makeFeed(state.range(0));
  for (auto _ : state) {
    const bool ok = feed.GetZeloraUrlData(text);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(snapshot.contractRows.size());
  }
  if (snapshot.contractRows.size() != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("the feed did not parse");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ParseFeed)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// A ticker started on a typical six-contract feed, over the fakes.
struct TickerRig : Rig {
  TickerRig() {
    http.answerAll(makeFeed(6));
    ticker.setCheckConnectionPeriod(1000);
    ticker.StartQuoteFeed("Form_Load()");
  }
  static ConfigSettings settings(const std::string& logFolder) {
    ConfigSettings config;
    config.MWURL = "http://127.0.0.1:8750/quellam/marketwatch?app=kovap";
    config.CONTRACTREFRESHTIME = 3000;
    config.logFolder = logFolder;
    return config;
  }

  FakeFace face;
  FakeTimerFactory timers;
  ConfigSettings config = settings(folder);
  std::string currency = "USD";
  QuoteTicker ticker{face, timers, access, config, currency, report};
  FakeTimer& check = *timers.created.at(0);
  FakeTimer& refresh = *timers.created.at(2);
};

// One tick of the refresh timer on a typical six-contract feed: fetch (faked),
// validity test, parse, periods, first row and first footer panel on the face.
void BM_RefreshTick(benchmark::State& state) {
  TickerRig rig;
  for (auto _ : state) {
    if (!rig.refresh.fire()) {
      state.SkipWithError("the refresh timer is not running");
      break;
    }
    // The fakes keep a record of every call; keep it from growing.
    rig.face.calls.clear();
    rig.http.requests.clear();
  }
  if (!rig.fs.files.empty()) state.SkipWithError("a refresh wrote to the log");
}
BENCHMARK(BM_RefreshTick)->Unit(benchmark::kMicrosecond);

// What the window's thread does with a feed answer near the transfer's 8 MiB
// cap: the exchange simulator's many-rows (the first row, then empty rows
// whose time overflows 32 bits at 3000 ms a row). One refresh tick with that
// answer faked: the validity test, the parse and the retry behind the error
// look.
void BM_RefreshTickManyRows(benchmark::State& state) {
  TickerRig rig;
  const std::string tail = "#1523.45|98231|83.4012|16-Dec-2026#14:32:05";
  const std::string first = "USDINR 29DEC2026|83.4525|-0.1250|-";
  const std::size_t room = 8u * 1024u * 1024u - 1024u - first.size() - tail.size();
  rig.http.answerAll(first + std::string(room, '$') + tail);
  if (!rig.refresh.fire()) state.SkipWithError("the refresh timer is not running");
  for (auto _ : state) {
    if (!rig.check.fire()) {
      state.SkipWithError("the reconnection timer is not running");
      break;
    }
    rig.face.calls.clear();
    rig.http.requests.clear();
    rig.fs.files.clear();
  }
  if (!rig.check.running() || rig.refresh.enabled()) {
    state.SkipWithError("no retry behind the error look");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(room));
}
BENCHMARK(BM_RefreshTickManyRows)->Unit(benchmark::kMillisecond);

// Reading a configuration document near the cap through the Linux program's
// reader: the exchange simulator's many-elements (empty elements before the
// real ones), loaded and asked for the seventeen elements.
void BM_ReadConfigManyElements(benchmark::State& state) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MWCONFIG>\n";
  while (text.size() + 4 + 4096 <= 8u * 1024u * 1024u - 1024u) text += "<p/>";
  for (const std::string_view name : kConfigElements) {
    text += "<" + std::string(name) + ">3000</" + std::string(name) + ">\n";
  }
  text += "</MWCONFIG>\n";
  ExpatXmlReader reader;
  for (auto _ : state) {
    const std::unique_ptr<XmlDocument> doc = reader.createDocument();
    if (!doc->loadXml(text)) {
      state.SkipWithError("the document did not load");
      break;
    }
    for (const std::string_view name : kConfigElements) {
      benchmark::DoNotOptimize(doc->firstElementByTagName(std::string(name)));
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadConfigManyElements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
