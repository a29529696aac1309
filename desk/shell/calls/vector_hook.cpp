// Taking over an interrupt vector and giving it back.
#include "desk/shell/calls/vector_hook.h"

namespace tsrdesk::shell {

VectorHook::VectorHook(const Calls& calls, std::uint8_t vector, FarPtr handler,
                       platform::Routine routine)
    : calls_(&calls), vector_(vector), handler_(handler) {
    previous_ = calls.get_vector(vector);
    calls.machine().add_routine(handler, std::move(routine));
    calls.set_vector(vector, handler);
    installed_ = true;
}

VectorHook::~VectorHook() {
    if (!installed_) return;
    Machine& m = calls_->machine();
    if (m.vector(vector_) == handler_) m.set_vector(vector_, previous_);
}

void VectorHook::release() {
    if (!installed_) return;
    installed_ = false;
    if (calls_->get_vector(vector_) == handler_) calls_->set_vector(vector_, previous_);
}

}  // namespace tsrdesk::shell
