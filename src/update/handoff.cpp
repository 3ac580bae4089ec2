#include "update/handoff.hpp"

#include <optional>

#include "logger/log.hpp"
#include "runtime/child_env.hpp"
#include "runtime/main_thread.hpp"
#include "update/download.hpp"
#include "update/kind.hpp"
#include "util/i18n.hpp"

namespace lumbrex::update {
namespace {
AppHooks g_hooks;
}  // namespace

Status open_installer(const std::filesystem::path& package) {
  // The desktop would hand any other kind to whatever claims it (an .exe to Wine, say).
  std::string ext = package.extension().string();
  if (ext.empty() || !installable_kind(std::string_view(ext).substr(1)))
    return fail(
        fill(_("설치 실행 실패: 이 시스템에서 설치할 수 없는 패키지입니다: %s"), package.string()));
  auto opened = runtime::open_with_default(package);
  if (opened) return ok();
  return fail(fill(_("설치 실행 실패: %s"), opened.error()));
}

void install_app_hooks(AppHooks hooks) { g_hooks = std::move(hooks); }

Status download_and_apply_update(const std::string& url, const std::string& sha256) {
  ProgressFn progress;
  if (g_hooks.progress)
    progress = [](std::uint64_t got, std::optional<std::uint64_t> total) {
      g_hooks.progress({{"received", got}, {"total", total ? nlohmann::json(*total) : nullptr}});
    };
  auto saved = download_package(url, sha256, progress);
  if (!saved) return Error{saved.error()};

  auto opened = runtime::run_on_main_blocking<Status>([&] { return open_installer(*saved); });
  if (!opened) return fail(fill(_("설치 실행 실패: %s"), "the main loop is not running"));
  if (!*opened) return *opened;
  logger::log_line("INFO", "update installer launched; exiting");
  if (g_hooks.request_exit) g_hooks.request_exit();
  return ok();
}

}  // namespace lumbrex::update
