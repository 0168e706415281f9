// The INI document on any text: a parse and rewrite gives the text back, edits driven by the
// input read back as written while every other value stays as it was, and the text and every
// read agree with a plain line-by-line model of the file form.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "fuzz/line_model.h"
#include "platform/ascii.h"
#include "platform/store/ini_document.h"

namespace {

// Parses the first part of the input as an INI document, then lets the rest drive up to eight
// reads and writes, made on the document and on LineModel in step. Any difference ends in check,
// which prints the reason and aborts so that the fuzzer reports the input. At the end the edited
// text is parsed again, and the recorded values are looked up in that second document.
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "ini round trip: %s\n", what);
  std::abort();
}

// Short names from a small alphabet, so that edits meet the names already in the text.
std::string pick_name(FuzzedDataProvider& in) {
  // Pairs that differ only in case must meet the same entry. Others test refusals: the model takes
  // neither the name k=v nor the path s], and refuses a leading or trailing blank in both.
  static const char* const names[] = {"software\\veltranescr_qz48",
                                      "SOFTWARE\\VeltraneScr_QZ48",
                                      "lines_cnt",
                                      "Lines_Cnt",
                                      "a",
                                      "A",
                                      "",
                                      "x y",
                                      "k=v",
                                      "[s",
                                      "s]",
                                      "a\\b",
                                      " a",
                                      "a\t",
                                      ";a",
                                      "#"};
  if (in.ConsumeBool()) return names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)];
  return in.ConsumeRandomLengthString(12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // A backslash followed by another character ends this string early; without one it takes the
  // whole input and no edits follow.
  const std::string text = in.ConsumeRandomLengthString(size);
  platform::ini::Document doc;
  if (!doc.parse(text)) return 0;
  const std::size_t first_break = text.find('\n');
  // The first line break decides for the whole text, and the test for > 0 keeps the index from
  // going below zero.
  const bool crlf = first_break != std::string::npos && first_break > 0 && text[first_break - 1] == '\r';
  // A missing last line ending is added: "a\r\nb" must come back as "a\r\nb\r\n", while an empty
  // text stays empty.
  const std::string expected = text.empty() || text.back() == '\n' ? text : text + (crlf ? "\r\n" : "\n");
  check(doc.text() == expected, "a parse and rewrite changed the text");
  fuzz_model::LineModel model(text);
  check(doc.unreadable_count() == model.unreadable(), "the unreadable lines differ from the model's");
  check(doc.unreadable().size() == std::min(model.unreadable(), platform::ini::kMostNamed),
        "the unreadable lines named are not the first ones");

  // Edits, with what each (path, name) should read back afterwards.
  std::map<std::pair<std::string, std::string>, std::string> written;
  // An empty optional records that the value was absent, which must still hold after the edits.
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> untouched;
  for (int i = 0; i < 8 && in.remaining_bytes() > 0; ++i) {
    const std::string path = pick_name(in), name = pick_name(in);
    const std::string value = in.ConsumeRandomLengthString(16);
    // Lookups ignore ASCII case, so keys are lowercased; otherwise "A" and "a" would be tracked as
    // two values.
    const auto key = std::make_pair(platform::ascii_lower(path), platform::ascii_lower(name));
    if (in.ConsumeBool()) {
      check(doc.read_value(path, name) == model.read_value(path, name), "a read differs from the model's");
      untouched.emplace(key, doc.read_value(path, name));
      continue;
    }
    const bool accepted = doc.write_value(path, name, value);
    check(accepted == model.write_value(path, name, value), "a write was taken where the model refused it, or not");
    // Compared after a refused write too, so a refusal must leave the text unchanged.
    check(doc.text() == model.text(), "an edited text differs from the model's");
    if (accepted) {
      // Overwrites an earlier value, as only the last write to a key can be read back.
      written[key] = value;
      check(doc.read_value(path, name) == value, "a write does not read back in the same document");
      check(doc.key_exists(path), "a written key does not exist");
    }
  }
  platform::ini::Document again;
  if (!again.parse(doc.text())) return 0;
  check(again.text() == doc.text(), "a rewrite does not parse back to itself");
  for (const auto& [key, value] : written)
    check(again.read_value(key.first, key.second) == value, "a written value does not read back from the file");
  // Keys that were also written are skipped, since the loop above has checked them against their
  // newer value.
  for (const auto& [key, value] : untouched)
    if (!written.count(key)) check(again.read_value(key.first, key.second) == value, "an edit changed another value");
  return 0;
}
