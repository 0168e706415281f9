// One pass over the text finds the sections and values; everything else stays where it is as
// ranges of the text, so a file of many noise lines costs no more memory than its bytes.
#include "platform/store/ini_document.h"

#include <cstring>

#include "platform/ascii.h"

namespace platform::ini {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // left by some editors

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool valid_escapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
      case 'r':
      case 'n':
      case 't':
      case '0': break;
      case 'x':
        if (text.size() - i < 3 || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
        i += 2;
        break;
      default: return false;
    }
  }
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Blanks around a name, `=` or a value are how a hand edit lays a line out, not part of it.
std::string_view trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool trimmed(std::string_view s) { return s.empty() || (!is_blank(s.front()) && !is_blank(s.back())); }

// A path or name that its line would not give back as it is cannot be stored.
bool valid_path(std::string_view path) {
  return path.find_first_of("]\r\n") == std::string_view::npos && trimmed(path);
}

bool valid_name(std::string_view name) {
  return name.find_first_of("=\r\n") == std::string_view::npos && trimmed(name) &&
         (name.empty() || (name.front() != '[' && name.front() != ';' && name.front() != '#'));
}

}  // namespace

// What a line of the file says, its ranges counted from the start of `body`.
struct LineParts {
  enum class Kind : std::uint8_t { noise, section, value, unreadable } kind = Kind::noise;
  std::size_t key_begin = 0, key_end = 0, data_begin = 0, data_end = 0;
};

namespace {

LineParts range_of(std::string_view body, std::string_view key, std::string_view data, LineParts::Kind kind) {
  LineParts p;
  p.kind = kind;
  p.key_begin = static_cast<std::size_t>(key.data() - body.data());
  p.key_end = p.key_begin + key.size();
  p.data_begin = static_cast<std::size_t>(data.data() - body.data());
  p.data_end = p.data_begin + data.size();
  return p;
}

// Blank lines and comments (`;` or `#` first) are noise; a line that is none of noise, a
// section header or a value inside a section is unreadable.
LineParts read_line(std::string_view body, bool in_section) {
  const std::string_view t = trim(body);
  if (t.empty() || t.front() == ';' || t.front() == '#') return {};
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']' &&
      t.substr(1, t.size() - 2).find(']') == std::string_view::npos)
    return range_of(body, trim(t.substr(1, t.size() - 2)), t, LineParts::Kind::section);
  const std::size_t eq = t.find('=');
  if (!in_section || eq == std::string_view::npos || t.front() == '[') return {LineParts::Kind::unreadable};
  const std::string_view data = trim(t.substr(eq + 1));
  if (!valid_escapes(data)) return {LineParts::Kind::unreadable};
  return range_of(body, trim(t.substr(0, eq)), data, LineParts::Kind::value);
}

std::uint32_t u32(std::size_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

namespace {

std::string escape_bytes(std::string_view data, bool guard_ends) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // A blank at either end would be read as layout: it is written as an escape.
        if (b < 0x20 || b == 0x7F || (guard_ends && c == ' ' && (i == 0 || i + 1 == data.size()))) {
          out += "\\x";
          out += digits[b >> 4];
          out += digits[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

std::string escape(std::string_view data) { return escape_bytes(data, true); }

std::string quote_line(std::string_view text) {
  constexpr std::size_t kMostShown = 60;  // characters: a message stays a line to read
  std::size_t cut = 0, shown = 0;
  while (cut < text.size() && shown < kMostShown) {
    ++cut;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;  // UTF-8's rest
    ++shown;
  }
  std::string q(1, '\'');
  q.append(escape_bytes(text.substr(0, cut), false)).append(cut < text.size() ? "\u2026'" : "'");
  return q;
}

bool unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 'x':
        if (text.size() - i < 3 || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
        out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
        i += 2;
        break;
      default: return false;
    }
  }
  return true;
}

bool Document::parse(std::string text) {
  text_ = std::move(text);
  entries_.clear();
  unreadable_.clear();
  unreadable_count_ = 0;
  changed_ = false;
  // The file's line ending is that of its first line; lines written into it get the same.
  const std::size_t first_break = text_.find('\n');
  crlf_ = first_break != std::string::npos && first_break > 0 && text_[first_break - 1] == '\r';
  if (!text_.empty() && text_.back() != '\n') text_ += crlf_ ? "\r\n" : "\n";  // a rewrite ends every line
  const bool marked = std::string_view(text_).starts_with(kByteOrderMark);
  bool in_section = false;
  std::size_t gap = 0, number = 0;
  for (std::size_t start = 0; start < text_.size(); ++number) {
    // Runs of empty lines, the commonest noise, are passed over without a search each.
    if (text_[start] == '\n') {
      ++start;
      continue;
    }
    const std::size_t end = text_.find('\n', start);
    // The mark belongs to the first line as written, but not to what the line says.
    const std::size_t body_begin = start == 0 && marked ? kByteOrderMark.size() : start;
    std::size_t body_end = end;
    if (body_end > body_begin && text_[body_end - 1] == '\r') --body_end;  // an editor's CRLF
    const LineParts parts = read_line(std::string_view(text_.data() + body_begin, body_end - body_begin), in_section);
    if (parts.kind == LineParts::Kind::unreadable) note_unreadable(number + 1, start, end);
    if (parts.kind == LineParts::Kind::section || parts.kind == LineParts::Kind::value) {
      if (!add_entry(parts, body_begin - start, gap, start, end)) return false;
      in_section = true;
      gap = end + 1;
    }
    start = end + 1;
  }
  tail_begin_ = u32(gap);
  return true;
}

bool Document::add_entry(const LineParts& parts, std::size_t body_offset, std::size_t gap, std::size_t begin,
                         std::size_t end) {
  if (entries_.size() == kMaxEntries) {
    text_.clear();
    entries_.clear();
    unreadable_.clear();
    unreadable_count_ = 0;
    tail_begin_ = 0;
    return false;
  }
  Entry e;
  e.kind = parts.kind == LineParts::Kind::section ? Entry::Kind::section : Entry::Kind::value;
  e.key_begin = u32(body_offset + parts.key_begin);
  e.key_end = u32(body_offset + parts.key_end);
  e.data_begin = u32(body_offset + parts.data_begin);
  e.data_end = u32(body_offset + parts.data_end);
  e.gap_begin = u32(gap);
  e.gap_end = u32(begin);
  e.begin = u32(begin);
  e.end = u32(end);
  entries_.push_back(std::move(e));
  return true;
}

void Document::note_unreadable(std::size_t number, std::size_t begin, std::size_t end) {
  ++unreadable_count_;
  if (unreadable_.size() < kMostNamed) unreadable_.push_back(Unreadable{number, u32(begin), u32(end)});
}

std::string_view Document::unreadable_text(const Unreadable& u) const {
  std::string_view t(text_.data() + u.begin, u.end - u.begin);
  if (u.begin == 0 && t.starts_with(kByteOrderMark)) t.remove_prefix(kByteOrderMark.size());
  if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
  return t;
}

std::string_view Document::line(const Entry& e) const {
  if (e.owned) return e.own;
  return std::string_view(text_).substr(e.begin, e.end - e.begin);
}

std::size_t Document::find_section(std::string_view path) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].kind == Entry::Kind::section && same_ascii_name(key(entries_[i]), path)) return i;
  return entries_.size();
}

bool Document::key_exists(std::string_view path) const {
  for (const Entry& e : entries_) {
    if (e.kind != Entry::Kind::section) continue;
    const std::string_view k = key(e);
    if (same_ascii_name(k, path)) return true;
    // A key also exists when only keys below it were written, as in the registry.
    if (!path.empty() && k.size() > path.size() && k[path.size()] == '\\' &&
        same_ascii_name(k.substr(0, path.size()), path))
      return true;
  }
  return false;
}

std::optional<std::string> Document::read_value(std::string_view path, std::string_view name) const {
  // The last matching line wins, as a reader that goes through the file top to bottom would have it.
  const Entry* found = nullptr;
  bool in_path = false;
  for (const Entry& e : entries_) {
    if (e.kind == Entry::Kind::section) in_path = same_ascii_name(key(e), path);
    else if (in_path && same_ascii_name(key(e), name)) found = &e;
  }
  if (!found) return std::nullopt;
  std::string out;
  unescape(line(*found).substr(found->data_begin, found->data_end - found->data_begin), out);
  return out;
}

bool Document::last_line_blank() const {
  if (tail_begin_ == text_.size()) return entries_.empty();  // an entry's line is never empty
  std::size_t end = text_.size() - 1;                        // the last line's '\n'
  if (end > tail_begin_ && text_[end - 1] == '\r') --end;
  return end == tail_begin_ || text_[end - 1] == '\n';
}

// Appends a section at the end, after a blank line when the document already holds something.
std::size_t Document::add_section(std::string_view path) {
  Entry e;
  e.kind = Entry::Kind::section;
  e.blank_before = !(entries_.empty() && tail_begin_ == text_.size()) && !last_line_blank();
  e.gap_begin = tail_begin_;
  e.gap_end = u32(text_.size());
  e.owned = true;
  e.own.reserve(path.size() + 3);
  e.own += '[';
  e.own += path;
  e.own += ']';
  if (crlf_) e.own += '\r';
  e.key_begin = 1;
  e.key_end = u32(path.size() + 1);
  tail_begin_ = u32(text_.size());
  entries_.push_back(std::move(e));
  changed_ = true;
  return entries_.size() - 1;
}

bool Document::create_key(std::string_view path) {
  if (!valid_path(path)) return false;
  if (find_section(path) == entries_.size()) add_section(path);
  return true;
}

bool Document::write_value(std::string_view path, std::string_view name, std::string_view data) {
  if (!valid_path(path) || !valid_name(name)) return false;
  Entry* found = nullptr;
  bool in_path = false;
  for (Entry& e : entries_) {
    if (e.kind == Entry::Kind::section) in_path = same_ascii_name(key(e), path);
    else if (in_path && same_ascii_name(key(e), name)) found = &e;
  }
  if (found) {
    // The line keeps its layout, the name's spelling and its ending; only the data changes.
    const std::string_view old = line(*found);
    const std::string data_text = escape(data);
    std::string raw;
    raw.reserve(old.size() + data_text.size());
    raw.append(old.substr(0, found->data_begin)).append(data_text).append(old.substr(found->data_end));
    if (old == raw) return true;
    found->owned = true;
    found->own = std::move(raw);
    found->data_end = u32(found->data_begin + data_text.size());
    changed_ = true;
    return true;
  }
  std::size_t section = find_section(path);
  if (section == entries_.size()) section = add_section(path);
  // After the section's last value, so that blank lines between sections stay between them.
  std::size_t at = section + 1;
  while (at < entries_.size() && entries_[at].kind == Entry::Kind::value) ++at;
  Entry e;
  e.kind = Entry::Kind::value;
  e.owned = true;
  e.own = std::string(name) + "=" + escape(data);
  e.key_end = u32(name.size());
  e.data_begin = u32(name.size() + 1);
  e.data_end = u32(e.own.size());
  if (crlf_) e.own += '\r';
  if (at == entries_.size()) {
    e.gap_begin = e.gap_end = tail_begin_;  // the kept lines after the section stay after the new value
  } else {
    e.gap_begin = e.gap_end = entries_[at].gap_begin;
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
  changed_ = true;
  return true;
}

std::string Document::text() const {
  std::size_t size = text_.size() + 2;
  for (const Entry& e : entries_)
    if (e.owned) size += e.own.size() + 2;
  std::string out;
  out.reserve(size);
  for (const Entry& e : entries_) {
    out.append(text_, e.gap_begin, e.gap_end - e.gap_begin);
    if (e.blank_before) out += crlf_ ? "\r\n" : "\n";
    out += line(e);
    out += '\n';
  }
  out.append(text_, tail_begin_, text_.size() - tail_begin_);
  return out;
}

}  // namespace platform::ini
