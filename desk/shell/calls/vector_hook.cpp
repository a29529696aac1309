// Taking over an interrupt vector and giving it back.
#include "desk/shell/calls/vector_hook.h"

#include "platform/resident.h"

namespace tsrdesk::shell {

namespace resident = platform::resident;

VectorHook::VectorHook(const Caller& caller, std::uint8_t vector, FarPtr handler,
                       platform::Routine routine)
    : caller_(&caller), vector_(vector), handler_(handler) {
    Machine& m = caller.machine();
    previous_ = resident::get_vector(m, caller.registers(), vector);
    m.add_routine(handler, std::move(routine));
    resident::set_vector(m, caller.registers(), vector, handler);
    installed_ = true;
}

VectorHook::~VectorHook() {
    if (!installed_) return;
    Machine& m = caller_->machine();
    if (m.vector(vector_) == handler_) m.set_vector(vector_, previous_);
}

void VectorHook::release() {
    if (!installed_) return;
    installed_ = false;
    Machine& m = caller_->machine();
    if (resident::get_vector(m, caller_->registers(), vector_) == handler_)
        resident::set_vector(m, caller_->registers(), vector_, previous_);
}

}  // namespace tsrdesk::shell
