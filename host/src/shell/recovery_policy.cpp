#include "shell/recovery_policy.hpp"

#include "shell/embedded_pages.hpp"

namespace qv::shell {

namespace {

using framework::LoadFailureKind;
using framework::RecoveryPlan;

constexpr std::string_view kReasonSlot = "<!--SABAB-->";

// Lines name the page without its query and fragment, which may carry what the user typed.
std::string_view without_query(std::string_view address) {
  return address.substr(0, address.find_first_of("?#"));
}

std::string_view process_end_text(framework::WebProcessEnd reason) {
  switch (reason) {
    case framework::WebProcessEnd::exceeded_memory_limit: return "exceeded its memory limit";
    case framework::WebProcessEnd::unresponsive: return "stopped responding";
    case framework::WebProcessEnd::crashed: break;
  }
  return "crashed";
}

std::string_view failure_kind_text(LoadFailureKind kind) {
  switch (kind) {
    case LoadFailureKind::network: return "network error";
    case LoadFailureKind::tls: return "certificate not accepted";
    case LoadFailureKind::cancelled:
    case LoadFailureKind::interrupted:
    case LoadFailureKind::other: break;
  }
  return "load error";
}

// One fixed sentence per kind of failure: nothing from the network enters the page.
std::string_view reason_sentence(LoadFailureKind kind) {
  switch (kind) {
    case LoadFailureKind::network: return "Xizmat serveri javob bermayapti yoki tarmoq mavjud emas.";
    case LoadFailureKind::tls:
      return "Xizmatning xavfsizlik sertifikati tasdiqlanmadi, shuning uchun ulanish to'xtatildi.";
    case LoadFailureKind::cancelled:
    case LoadFailureKind::interrupted:
    case LoadFailureKind::other: break;
  }
  return "Sahifani yuklashda xatolik yuz berdi.";
}

}  // namespace

WebProcessCrashPolicy::Response WebProcessCrashPolicy::on_end(RecoveryClock::time_point now) {
  const bool again = last_end_ && now - *last_end_ < kCrashRepeatWindow;
  last_end_ = now;
  return again ? Response::show_error_page : Response::reload;
}

RecoveryDecision decide_web_process_gone(const framework::WebProcessGone& gone, WebProcessCrashPolicy& policy,
                                         RecoveryClock::time_point now) {
  const std::string what = "The page's web content process " + std::string(process_end_text(gone.reason));
  const std::string page = std::string(without_query(gone.address));
  // A page that stopped answering is reloaded, but is no crash: it never makes a later crash the second.
  if (gone.reason == framework::WebProcessEnd::unresponsive) {
    return {.recovery = {.action = RecoveryPlan::Action::reload}, .line = what + "; reloading " + page};
  }
  if (policy.on_end(now) == WebProcessCrashPolicy::Response::reload) {
    return {.recovery = {.action = RecoveryPlan::Action::reload}, .line = what + "; reloading " + page};
  }
  return {.recovery = {.action = RecoveryPlan::Action::show_page, .html = page_stopped_html()},
          .line = what + " again within a minute; showing the error page for " + page};
}

RecoveryDecision decide_load_failure(const framework::LoadFailure& failure) {
  // A load stopped on purpose (a newer load, the navigation hook, a download) is no failure to show.
  if (failure.kind == LoadFailureKind::cancelled || failure.kind == LoadFailureKind::interrupted) return {};
  RecoveryDecision decision{
      .recovery = {.action = RecoveryPlan::Action::show_page,
                   .html = page_unreachable_html(failure.kind),
                   .retry_every = std::chrono::milliseconds(kUnreachableRetryEvery),
                   .retry_when_online = true,
                   .retry_script = std::string(kUnreachableRetryScript)},
      .line = std::nullopt,
  };
  // Retries that fail again while the page is shown stay quiet: one line per outage.
  if (!failure.page_shown) {
    std::string line = "Cannot load " + std::string(without_query(failure.address)) + " (" +
                       std::string(failure_kind_text(failure.kind)) + ")";
    if (!failure.description.empty()) line += ": " + failure.description;
    decision.line = line + "; showing the offline page";
  }
  return decision;
}

std::string page_stopped_html() { return std::string(embedded::page_stopped()); }

std::string page_unreachable_html(LoadFailureKind kind) {
  std::string html(embedded::page_unreachable());
  if (const auto slot = html.find(kReasonSlot); slot != std::string::npos) {
    html.replace(slot, kReasonSlot.size(), reason_sentence(kind));
  }
  return html;
}

}  // namespace qv::shell
