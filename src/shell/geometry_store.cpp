#include "shell/geometry_store.hpp"

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "logger/paths.hpp"
#include "shell/policy.hpp"
#include "store/atomic_file.hpp"

namespace lumbrex::shell::geometry {
namespace {
constexpr const char* kFileName = "window-state.json";

Records g_records;
std::string g_written;  // what the file holds since our last write

std::optional<int> as_int(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
  auto v = it->get<long long>();
  if (v < INT_MIN / 4 || v > INT_MAX / 4) return std::nullopt;  // keep arithmetic safe
  return static_cast<int>(v);
}
}  // namespace

Records parse(std::string_view text) {
  Records out;
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return out;
  for (const auto& [label, rec] : doc.items()) {
    if (!rec.is_object() || !valid_label(label)) continue;
    auto x = as_int(rec, "x"), y = as_int(rec, "y");
    auto w = as_int(rec, "width"), h = as_int(rec, "height");
    if (!x || !y || !w || !h || *w <= 0 || *h <= 0) continue;
    out[label] = Record{*x, *y, *w, *h};
  }
  return out;
}

std::string serialize(const Records& records) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  for (const auto& [label, r] : records)
    doc[label] = {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
  return doc.dump(2) + "\n";
}

void load() {
  std::ifstream in(logger::data_dir() / kFileName, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  g_records = parse(text.str());
}

std::optional<Record> restore_for(std::string_view label) {
  if (skips_geometry_restore(label)) return std::nullopt;
  auto it = g_records.find(label);
  if (it == g_records.end()) return std::nullopt;
  return it->second;
}

void update(const std::string& label, const Record& record) {
  if (record.width > 0 && record.height > 0) g_records[label] = record;
}

Status save() {
  // The main bar asks every few seconds; an unchanged file is not written (and synced) again.
  std::string text = serialize(g_records);
  if (text == g_written) return ok();
  auto written = store::write_file_atomic(logger::data_dir() / kFileName, text);
  if (written) g_written = std::move(text);
  return written;
}

}  // namespace lumbrex::shell::geometry
