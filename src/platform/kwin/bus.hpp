#pragma once
// The D-Bus side of the KWin backend: our object that KWin's scripts call back (on a thread of
// its own with its own main context), and KWin's scripting calls. Blocking calls are made on
// the caller's thread, never on that one, which only answers the scripts.
#include <functional>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace lumbrex::platform::kwin {

struct ScriptCalls {
  // The watching script's report of the windows (the JSON text as it came).
  std::function<void(const std::string&)> report;
  // An operation script asks for its work by its token (as it came): the JSON text of that
  // operation while it is pending, else "{}".
  std::function<std::string(const std::string&)> take;
  // An operation script's answer.
  std::function<void(const std::string&)> done;
  // KWin left the session bus (false), or a KWin took its name (true): our scripts went with
  // the one before.
  std::function<void(bool)> kwin;
};

class Bus {
 public:
  // Connects to the session bus, checks KWin's scripting is there, and exports our object.
  static Result<std::unique_ptr<Bus>> open(ScriptCalls calls);
  virtual ~Bus() = default;

  // Our unique name, which the scripts call.
  virtual std::string unique_name() const = 0;
  // Loads the script file under plugin name and runs it.
  virtual Status run_script(const std::string& file, const std::string& plugin) = 0;
  // Unloads a script loaded under plugin (it stops, its connections go).
  virtual void unload(const std::string& plugin) = 0;
};

}  // namespace lumbrex::platform::kwin
