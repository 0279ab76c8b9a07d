/*
 * Settles one overwrite question, keeping a "to All" answer in the caller's policy.
 */
#include "modules/installation.h"

namespace wiz {

bool DecideOverwrite(OverwritePolicy& policy, const std::function<OverwriteAnswer()>& ask) {
  if (policy != OverwritePolicy::kAsk) return policy == OverwritePolicy::kYesToAll;
  switch (ask()) {
    case OverwriteAnswer::Yes: return true;
    case OverwriteAnswer::YesToAll: policy = OverwritePolicy::kYesToAll; return true;
    case OverwriteAnswer::NoToAll: policy = OverwritePolicy::kNoToAll; return false;
    // Both leave the policy at kAsk, so the next call asks again.
    case OverwriteAnswer::No:
    case OverwriteAnswer::Closed: break;
  }
  return false;
}

}  // namespace wiz
