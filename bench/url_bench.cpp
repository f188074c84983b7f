// URL parse cost: per URL over a realistic corpus (the WPT inputs and typical service URLs), and
// per byte for inputs from 1 KiB to 1 MiB in several shapes. ns_per_byte staying flat as the size
// grows is what shows that no state of the parser is quadratic.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "core/url/url.h"
#include "url_cases.h"

namespace {

using vellumo::url::parse;
using vellumo::url::Url;

// One timed case: the text to parse and, for relative inputs, a base that is parsed once here so
// the timed loop measures only the parse of the text.
struct Input {
  std::string text;
  std::optional<Url> base;
};

// Cases whose base does not parse are dropped because there is nothing to resolve them against.
// Cases whose own input fails are kept, so failing parses are timed as well.
std::vector<Input> realistic_corpus() {
  std::vector<Input> corpus;
  for (const char* file : {"/urltestdata.json", "/product_cases.json"}) {
    for (const auto& c :
         vellumo::testing::load_url_cases(std::string(VELLUMO_URL_TEST_DATA) + file, "")) {
      Input in{c.input, std::nullopt};
      if (c.base) {
        auto base = parse(*c.base);
        if (!base) {
          continue;
        }
        in.base = std::move(base).value();
      }
      corpus.push_back(std::move(in));
    }
  }
  // The relative inputs below dereference this result, so this base must parse.
  const auto service = parse("https://app.vellumo.example/");
  for (const char* text : {
           "https://app.vellumo.example/dashboard",
           "https://app.vellumo.example/projects/4711/files?sort=modified&order=desc#list",
           "https://app.vellumo.example/search?q=quarterly%20report&page=2",
           "https://cdn.vellumo.example/assets/app.3f9a1c.js",
           "https://accounts.vellumo.example/signin?return_to=%2Fdashboard&prompt=login",
           "http://127.0.0.1:47110/api/v1/session",
           "mailto:support@vellumo.example?subject=Help",
           "about:blank",
       }) {
    corpus.push_back({text, std::nullopt});
  }
  for (const char* relative : {"/dashboard", "settings/profile?tab=keys#top", "../help",
                               "#section-2", "?view=compact", "//cdn.vellumo.example/x.css"}) {
    corpus.push_back({relative, *service});
  }
  return corpus;
}

// Each iteration parses the whole corpus. With kIsIterationInvariantRate and kInvert, the counter
// becomes time per (corpus.size() × 1e-9). For example, 1000 URLs taking 50 µs per iteration
// report 50 ns_per_url.
void BM_ParseCorpus(benchmark::State& state) {
  const std::vector<Input> corpus = realistic_corpus();
  size_t parsed = 0;
  for (auto _ : state) {
    for (const Input& in : corpus) {
      auto r = parse(in.text, in.base ? &*in.base : nullptr);
      // Accumulating the ok count and passing each result to DoNotOptimize keeps the parses from
      // being dropped as unused work.
      parsed += r.ok();
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["urls"] = static_cast<double>(corpus.size());
  state.counters["ns_per_url"] = benchmark::Counter(
      static_cast<double>(corpus.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(parsed);
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMicrosecond);

// Which component of the URL carries the bulk of the bytes.
enum class Shape { kPath, kQuery, kDotSegments, kAsciiHost, kUnicodeHost, kOpaquePath, kUserinfo };

// An input of about `size` bytes whose bulk lies in one component.
std::string make_input(Shape shape, size_t size) {
  std::string body;
  switch (shape) {
    case Shape::kPath:
      // Whole patterns are appended until size is reached, so the body can overshoot. For 1024
      // with the 26-byte path pattern, 40 copies give 1040 bytes, and the 27-byte origin makes the
      // input 1067.
      while (body.size() < size) {
        body += "/files/r%C3%A9sum%C3%A9 v2";
      }
      return "https://app.vellumo.example" + body;
    case Shape::kQuery:
      while (body.size() < size) {
        body += "&k=v%20w'x\"";
      }
      return "https://app.vellumo.example/?" + body + "#f";
    case Shape::kDotSegments:
      while (body.size() < size) {
        body += "/a/./b/../%2e%2E/c";
      }
      return "https://app.vellumo.example" + body;
    case Shape::kAsciiHost:
      while (body.size() < size) {
        body += "label.";
      }
      return "https://" + body + "example/";
    case Shape::kUnicodeHost:
      while (body.size() < size) {
        body += "b\xC3\xBC\x63her.";  // bücher
      }
      return "https://" + body + "example/";
    case Shape::kOpaquePath:
      while (body.size() < size) {
        body += "a b\x01\xC3\xA9";
      }
      return "sc:" + body;
    case Shape::kUserinfo:
      while (body.size() < size) {
        body += "u:p@";
      }
      return "https://" + body + "host/";
  }
  // Reached only for a Shape value that none of the cases names.
  return body;
}

void BM_ParseSize(benchmark::State& state, Shape shape) {
  const std::string input = make_input(shape, static_cast<size_t>(state.range(0)));
  // Checked once before timing, so an input that fails to parse is reported as an error instead of
  // as throughput.
  if (!parse(input)) {
    state.SkipWithError("input does not parse");
    return;
  }
  for (auto _ : state) {
    auto r = parse(input);
    benchmark::DoNotOptimize(r);
  }
  // ns_per_byte is derived the same way as ns_per_url, with input.size() in place of the corpus
  // size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["ns_per_byte"] = benchmark::Counter(
      static_cast<double>(input.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A multiplier of 4 from 1 << 10 to 1 << 20 gives six sizes per shape: 1, 4, 16, 64 and 256 KiB
// and 1 MiB.
#define URL_SIZE_BENCH(name, shape) \
  BENCHMARK_CAPTURE(BM_ParseSize, name, shape)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)

URL_SIZE_BENCH(path, Shape::kPath);
URL_SIZE_BENCH(query, Shape::kQuery);
URL_SIZE_BENCH(dot_segments, Shape::kDotSegments);
URL_SIZE_BENCH(ascii_host, Shape::kAsciiHost);
URL_SIZE_BENCH(unicode_host, Shape::kUnicodeHost);
URL_SIZE_BENCH(opaque_path, Shape::kOpaquePath);
URL_SIZE_BENCH(userinfo, Shape::kUserinfo);

}  // namespace

BENCHMARK_MAIN();
