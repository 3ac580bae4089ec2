#pragma once
// The command surface the pages call: 37 names, decoded arguments, now or task.
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "bar/caller.hpp"
#include "util/result.hpp"

namespace lumbrex::commands {

using bar::Caller;

using Value = nlohmann::ordered_json;
using Reply = std::function<void(Result<Value>)>;

// Called on the main thread for every page request. Returns false when the name is not a
// command (the shell then answers with its own error); otherwise reply is called exactly once,
// on the main thread: at once for *now* commands, when the pool finishes for *task* commands.
// Follows of one bar run one at a time; a follow replaced by a newer one gets that one's answer.
bool dispatch(std::string_view name, const nlohmann::json& args, const Caller& caller, Reply reply);

// Runs a command's work; an exception it throws becomes the error "internal error in `NAME`: …".
Result<Value> run_guarded(std::string_view name, const std::function<Result<Value>()>& work);

}  // namespace lumbrex::commands
