// The INI store's text as a document: read once, searched and edited in memory, and written
// back as one text. Lines that are neither a section nor a value are kept byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

// Far beyond any real settings file; a text with more sections and values is not ours.
inline constexpr std::size_t kMaxEntries = 65536;

class Document {
 public:
  // Takes the file's text. False (and an empty document) when it holds more than kMaxEntries
  // sections and values: its cost in memory and time would no longer be bounded.
  bool parse(std::string text);

  bool key_exists(std::string_view path) const;
  std::optional<std::string> read_value(std::string_view path, std::string_view name) const;

  // Edits of the document only; false for a path or name that a line cannot hold.
  bool create_key(std::string_view path);
  bool write_value(std::string_view path, std::string_view name, std::string_view data);

  bool changed() const { return changed_; }
  // The text to store: the one parsed (with a final line break) and the edits.
  std::string text() const;

 private:
  struct Entry {
    enum class Kind : std::uint8_t { section, value } kind = Kind::section;
    bool blank_before = false;                   // an empty line written before it
    std::uint32_t gap_begin = 0, gap_end = 0;    // the kept lines before it, in text_
    std::uint32_t begin = 0, end = 0;            // the line in text_ (without '\n') unless owned
    std::uint32_t key_begin = 0, key_end = 0;    // the key path or value name, in the line
    std::uint32_t data_begin = 0, data_end = 0;  // a value's escaped data, in the line
    bool owned = false;
    std::string own;  // the line an edit wrote
  };

  std::string_view line(const Entry& e) const;
  std::string_view key(const Entry& e) const { return line(e).substr(e.key_begin, e.key_end - e.key_begin); }
  std::size_t find_section(std::string_view path) const;
  std::size_t add_section(std::string_view path);
  bool last_line_blank() const;

  std::string text_;
  std::vector<Entry> entries_;
  std::uint32_t tail_begin_ = 0;  // the kept lines after the last entry: [tail_begin_, text_.size())
  bool changed_ = false;
};

// The escaping of a value's data on its line.
std::string escape(std::string_view data);
// False for an unknown or cut-off escape: the line is damaged.
bool unescape(std::string_view text, std::string& out);

}  // namespace platform::ini
