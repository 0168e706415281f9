// The settings file on disk: read whole in one go, and replaced whole in one atomic step
// (temporary file beside the real one, fsync, rename, fsync of the folder).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::store_file {

// Far beyond any real settings file; a bigger one is not ours to load into memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{16} * 1024 * 1024;

enum class Read { ok, missing, unreadable };

// Reads the whole file without blocking (a FIFO in its place is unreadable). `error` says
// why a file could not be read.
Read read_file(const std::filesystem::path& file, std::string& text, std::string& error);

// Replaces the file with `text`. A symbolic link is followed and its target replaced in
// the target's own folder; an existing file keeps its mode; a read-only file, or anything
// but a regular file, is not replaced. Missing folders are made with mode 0700. Temporary
// files that earlier, interrupted replacements left behind are removed first. False with
// "<file>: <reason>" in `error` when the file was left as it was.
bool replace_file(const std::filesystem::path& file, std::string_view text, std::string& error);

// Removes what interrupted replacements of `file` left behind, as a replacement does first.
void remove_stale_temps(const std::filesystem::path& file);

// Where a replacement of `file` writes: the end of its chain of symbolic links.
std::filesystem::path final_target(const std::filesystem::path& file);

}  // namespace platform::store_file
