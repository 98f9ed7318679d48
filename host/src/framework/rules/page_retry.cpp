/*
 * Picks a retry's next step by checks whose order matters: a load under way is waited for before
 * the page's address is compared.
 */
#include "framework/rules/page_retry.hpp"

#include "framework/rules/document_address.hpp"

namespace qv::framework {

RetryStep next_try(const RetryState& state) {
  if (state.retry_address.empty()) return RetryStep::stop;
  if (state.loading) return RetryStep::wait;
  if (!state.page_committed) return RetryStep::load;
  if (!same_document(state.page_address, state.retry_address)) return RetryStep::stop;
  return state.has_script ? RetryStep::run_script : RetryStep::load;
}

}  // namespace qv::framework
