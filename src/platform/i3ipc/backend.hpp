#pragma once
// The i3 IPC backend's one object, whose parts live apart: the reads it answers from its copy
// (desktop.cpp), the copy and the event thread that keeps it (copy.cpp), the operations on other
// programs' windows (operations.cpp) and our own windows (own_windows.cpp). Only those files
// include this.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/change_notifier.hpp"
#include "platform/copy_desktop.hpp"
#include "platform/i3ipc/socket.hpp"
#include "platform/i3ipc/tree.hpp"
#include "platform/x11/window_facts.hpp"
#include "platform/x11/window_model.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::i3ipc {

class I3Desktop final : public CopyDesktop {
 public:
  I3Desktop(std::string path, std::unique_ptr<Socket> socket);
  ~I3Desktop() override;

  std::string name() const override;
  Status start();
  void watch(std::function<void()> on_change) override;
  bool controllable() override;

  // The reads, from the copy, by the list's shared rules.
  void read_again() override;
  std::vector<ScreenInfo> screens() override;

  // The operations.
  Status place_below(std::int64_t target, const Rect& bar, bool activate,
                     const std::string& size_mode, const std::string& align) override;
  Status put_back(std::int64_t hwnd, const Rect& place) override;
  Status request_close(std::int64_t hwnd) override;
  void minimize(std::int64_t hwnd) override;
  void minimize_all(const std::vector<std::int64_t>& hwnds) override;
  void keep_strips(const std::vector<Strip>& held) override;

  // Our own windows.
  void place_own(std::int64_t hwnd, const Rect& frame) override;

 private:
  using Json = nlohmann::json;

  Result<std::vector<SeenWindow>> seen() override;
  std::optional<SeenWindow> seen_one(std::int64_t hwnd) override;

  // The copy and the connections.
  Result<Json> ask(Message type, const std::string& payload = "");
  Status run(const std::string& command);
  Result<std::vector<Con>> copied();
  static std::optional<Rect> frame_in(const Result<std::vector<Con>>& all, std::int64_t hwnd);
  Result<std::vector<Con>> read(bool outputs_too = false);
  void forget(const std::string& why);
  void fill_x_facts(std::vector<Con>& all);
  void forget_renewed(const Socket::Frame& f);
  bool placed_any();
  bool placed_moved();
  void notify();
  void event_loop();
  void follow_events(bool& lost);

  bool holds_at(std::int64_t hwnd, const Rect& want);

  void hold_own_place(std::uint32_t window, std::int64_t hwnd, const Rect& frame,
                      std::uint64_t asked, std::int64_t con);
  bool is_own(const Con& c);
  void keep_own_windows_floating(const Result<std::vector<Con>>& all);

  const std::string path_;
  std::mutex socket_mu_;
  std::unique_ptr<Socket> socket_;
  // What every read answers from, so that no read waits on the peer: the windows as last read
  // (or why that failed), the workspaces and the outputs. Read again after every burst of
  // events and every command.
  struct Copy {
    Result<std::vector<Con>> cons = fail("not read yet");
    Json workspaces;  // null until read
    Json outputs;
  };
  std::mutex copy_mu_;
  Copy copy_;
  std::mutex pids_mu_;
  ClientPids pids_;
  std::mutex state_mu_;
  std::unordered_map<std::int64_t, bool> was_tiled_;
  std::unordered_map<std::int64_t, Rect> placed_frames_;  // at the last look for a hand's move
  std::unordered_set<std::int64_t> floated_;
  // Our own windows by X id: that they are ours, where they are to be, and their containers
  // once floated.
  std::unordered_set<std::uint32_t> own_ids_;
  std::unordered_map<std::uint32_t, Rect> own_places_;
  std::unordered_map<std::uint32_t, std::int64_t> own_cons_;
  std::unordered_map<std::uint32_t, std::uint64_t> own_asks_;  // places asked for, by window
  int gap_applied_ = 0;
  ChangeNotifier changes_{window_model::kNotifyGap, "lumbrex-i3-ch"};
  std::thread watcher_;
  std::atomic<bool> stop_{false};
  std::mutex events_mu_;
  std::unique_ptr<Socket> events_;
};

}  // namespace lumbrex::platform::i3ipc
