// How long the tray's "Add Bookmark" spends reading Firefox's session: the
// JSON walk runs on the user-interface thread while the user waits for the
// dialog. Sessions of heavy users reach tens of megabytes (many windows,
// long tab histories with form data).
#include <benchmark/benchmark.h>

#include <string>

#include "desktop/FirefoxSession.h"

namespace {

std::string MakeSession(int windows, int tabs, int entries) {
  std::string s = R"({"version":["sessionrestore",1],"windows":[)";
  for (int w = 0; w < windows; ++w) {
    if (w > 0) s += ',';
    s += R"({"tabs":[)";
    for (int t = 0; t < tabs; ++t) {
      if (t > 0) s += ',';
      s += R"({"entries":[)";
      for (int e = 0; e < entries; ++e) {
        if (e > 0) s += ',';
        const std::string id = std::to_string(w) + "-" + std::to_string(t) + "-" + std::to_string(e);
        s += R"({"url":"https://www.example.com/articles/)" + id + R"(?utm_source=feed&ref=home","title":"Article )" +
             id + R"( \u2014 Example News, \"quoted\"","charset":"UTF-8","ID":)" + std::to_string(e) +
             R"(,"docshellUUID":"{0b3c1f2e-9a8d-4c7b-b6e5-d4c3b2a19f80}","triggeringPrincipal_base64":)"
             R"("{\"3\":{}}","hasUserInteraction":true,"persist":true,"scroll":"0,1200",)"
             R"("formdata":{"id":{"q":"search terms"},"xpath":{}}})";
      }
      s += R"(],"lastAccessed":1766400000000,"hidden":false,"attributes":{},"index":)" + std::to_string(entries) +
           R"(,"userContextId":0})";
    }
    s += R"(],"selected":1,"_closedTabs":[],"width":1280,"height":900,"screenX":0,"screenY":0})";
  }
  return s + R"(],"_closedWindows":[],"session":{"lastUpdate":1766400000000}})";
}

void SelectedTabs(benchmark::State& state) {
  const std::string session = MakeSession(static_cast<int>(state.range(0)), 50, 20);
  for (auto _ : state) {
    const auto result = linkshelf::firefox::SelectedTabs(session);
    benchmark::DoNotOptimize(result.pages.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(session.size()));
  state.counters["session_MB"] = static_cast<double>(session.size()) / 1e6;
}
// 1, 4 and 16 windows of 50 tabs with 20 entries each: about 0.4, 1.5 and 6 MB.
BENCHMARK(SelectedTabs)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
