// Windows: every launch is a process of its own with its own window; the web view runtime shares one
// browser process per profile folder among them, so the profile is never written by two engines.

#include "framework/single_instance.hpp"

namespace qv::framework {

tl::expected<InstanceClaim, std::string> claim_instance(const InstanceOptions&) { return InstanceClaim::first; }

}  // namespace qv::framework
