// A reference of the rain's generator for tests: its sequence, stepping back from a state,
// seeds chosen so that a given draw yields a given value, and the glyph choice as the
// nested rule states it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "rain/rain_state.h"

namespace rain_model {

inline constexpr std::uint32_t kMul = 214013u;
inline constexpr std::uint32_t kAdd = 2531011u;

constexpr std::uint32_t inverse_of(std::uint32_t a) {
  std::uint32_t x = a;  // right in 3 bits for odd a; each step doubles the correct bits
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}
inline constexpr std::uint32_t kInverse = inverse_of(kMul);
static_assert(kMul * kInverse == 1u);

constexpr std::uint32_t step(std::uint32_t s) { return s * kMul + kAdd; }
constexpr std::uint32_t step_back(std::uint32_t s) { return (s - kAdd) * kInverse; }
constexpr std::uint32_t value_of(std::uint32_t state_after) { return (state_after >> 16) & 0x7FFFu; }

struct Lcg {
  std::uint32_t state;
  std::uint32_t next() {
    state = step(state);
    return value_of(state);
  }
  double unit() { return static_cast<double>(next()) * (1.0 / 32767.0); }
};

inline std::vector<std::uint32_t> values(std::uint32_t seed, int n) {
  Lcg g{seed};
  std::vector<std::uint32_t> out;
  out.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (int i = 0; i < n; ++i) out.push_back(g.next());
  return out;
}

// Draws made to get from state `from` to state `to`, or nullopt within `limit` draws.
inline std::optional<int> draws_between(std::uint32_t from, std::uint32_t to, int limit = 100000) {
  for (int n = 0; n <= limit; ++n, from = step(from))
    if (from == to) return n;
  return std::nullopt;
}

// A seed whose draw number `index` (0 = first) yields `value` and whose first `n` values satisfy
// `ok`; there are 2^17 seeds for each fixed draw, tried in turn.
inline std::optional<std::uint32_t> seed_with(int index, std::uint32_t value, int n,
                                              const std::function<bool(const std::vector<std::uint32_t>&)>& ok) {
  for (std::uint32_t free = 0; free < (1u << 17); ++free) {
    std::uint32_t s = ((free >> 16) << 31) | (value << 16) | (free & 0xFFFFu);
    for (int i = 0; i <= index; ++i) s = step_back(s);
    if (ok(values(s, n))) return s;
  }
  return std::nullopt;
}

// A seed (counting up from `from`) whose first `n` values satisfy `ok`.
inline std::optional<std::uint32_t> seed_where(int n, const std::function<bool(const std::vector<std::uint32_t>&)>& ok,
                                               std::uint32_t from = 1, std::uint32_t tries = 1u << 22) {
  for (std::uint32_t s = from; s < from + tries; ++s)
    if (ok(values(s, n))) return s;
  return std::nullopt;
}

inline int glyph_col(std::uint32_t v) { return static_cast<int>(static_cast<double>(v) * (1.0 / 32767.0) * 15); }
inline int glyph_row(std::uint32_t v) { return static_cast<int>(static_cast<double>(v) * (1.0 / 32767.0) * 10); }
inline bool rejected(int col, int row) { return row == 9 && (col == 6 || col == 13); }

// The glyph choice with its nested repetition.
inline GlyphCell glyph(Lcg& g, int bold_percent) {
  GlyphCell c{};
  c.col = static_cast<std::int8_t>(g.unit() * 15);
  c.row = static_cast<std::int8_t>(g.unit() * 10);
  if (rejected(c.col, c.row)) c = glyph(g, bold_percent);
  c.bold = 0;
  if (g.unit() <= bold_percent * 0.01) c.bold = 1;
  return c;
}

}  // namespace rain_model
