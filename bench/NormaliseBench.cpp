// Line-break normalisation over 64 MiB of configuration text, in bytes per second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "cfgfile/LineBreaks.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// About `size` bytes of sections of key=value lines of varied length, each line ended by
// `lineBreak`; `value` gives the text of every third value.
std::string ConfigText(std::size_t size, std::string_view lineBreak, std::string_view value) {
  std::string text;
  text.reserve(size + 256);
  for (unsigned line = 0; text.size() < size; ++line) {
    if (line % 20 == 0) {
      text += "[section";
      text += std::to_string(line / 20);
      text += ']';
    } else {
      text += "key_";
      text += std::to_string(line);
      text += " = ";
      text += line % 3 == 0 ? value : std::string_view("some/path/to/a/file.txt");
      text.append(line % 7, 'x');
    }
    text += lineBreak;
  }
  return text;
}

// Each round hands its text in and takes it back: with no lone break nothing is copied.
void NoCopy(benchmark::State& state, const cfgfile::LeadBytes& leadBytes, std::string text) {
  for (auto _ : state) {
    text = cfgfile::NormaliseLineBreaks(std::move(text), leadBytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void CrLf(benchmark::State& state) {
  NoCopy(state, cfgfile::LeadBytes(), ConfigText(64 * kMiB, "\r\n", "value with spaces"));
}

// A copy of the text with no room to spare: the output is a new block. At 8 MiB the allocator
// keeps the memory between rounds, which shows the cost of the pass alone.
void LfOnly(benchmark::State& state) {
  const std::string source =
      ConfigText(static_cast<std::size_t>(state.range(0)) * kMiB, "\n", "value with spaces");
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = source;
    state.ResumeTiming();
    const std::string out = cfgfile::NormaliseLineBreaks(std::move(text), cfgfile::LeadBytes());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

// The text in a block with room for the breaks, as a load reads it: they are made in place.
void LfOnlyWithRoom(benchmark::State& state) {
  const std::string source =
      ConfigText(static_cast<std::size_t>(state.range(0)) * kMiB, "\n", "value with spaces");
  std::string text;
  text.reserve(source.size() + source.size() / 8);
  for (auto _ : state) {
    state.PauseTiming();
    text.assign(source);
    state.ResumeTiming();
    text = cfgfile::NormaliseLineBreaks(std::move(text), cfgfile::LeadBytes());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

// Japanese values in Shift_JIS: "設定の表示", whose 0x5C trail byte is also a backslash,
// and a full-width space.
void ShiftJisCrLf(benchmark::State& state) {
  NoCopy(state, cfgfile::LeadBytes::ShiftJis(),
         ConfigText(64 * kMiB, "\r\n", "\x90\xDD\x92\xE8\x82\xCC\x95\x5C\x8E\xA6\x81\x40 ok"));
}

}  // namespace

BENCHMARK(CrLf)->Unit(benchmark::kMillisecond);
BENCHMARK(LfOnly)->Arg(64)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(LfOnlyWithRoom)->Arg(64)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ShiftJisCrLf)->Unit(benchmark::kMillisecond);
