#pragma once
// The window-geometry store: each window's position and size by label, kept in memory while the
// program runs and written to "window-state.json" in the data directory. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::shell::geometry {

// Frame position and inner size in GTK (logical) pixels, as gtk_window_move/resize take them.
struct Record {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Record&) const = default;
};

using Records = std::map<std::string, Record, std::less<>>;

// Records from the file's text; records that are not four integers with a positive size are
// dropped, and unreadable text gives none.
Records parse(std::string_view text);
std::string serialize(const Records& records);

// Reads the file once at start-up; a missing or unreadable file starts empty.
void load();

// The record to apply when a window with this label is created; never for the labels that
// always open at their own geometry.
std::optional<Record> restore_for(std::string_view label);

void update(const std::string& label, const Record& record);

// Writes every record now (atomically). The error is the file system's.
Status save();

}  // namespace lumbrex::shell::geometry
