// The installation calls, the signature and the dispatch table of a resident program.
#include "platform/resident.h"

#include <stdexcept>

namespace tsrdesk::platform::resident {

namespace {

constexpr std::uint8_t kJmp = 0xE9;
constexpr std::uint8_t kSti = 0xFB;
constexpr std::uint8_t kRet = 0xC3;

// A copy of the caller's registers with AX = the DOS function.
Registers dos_call(const Registers& caller, std::uint16_t ax) {
    Registers call = caller;
    call.ax = ax;
    return call;
}

}  // namespace

void set_vector(Machine& m, const Registers& caller, std::uint8_t n, FarPtr handler) {
    Registers call = dos_call(caller, static_cast<std::uint16_t>(0x2500 | n));
    call.ds = handler.segment;
    call.dx = handler.offset;
    m.interrupt(0x21, call);
}

FarPtr get_vector(Machine& m, const Registers& caller, std::uint8_t n) {
    Registers call = dos_call(caller, static_cast<std::uint16_t>(0x3500 | n));
    m.interrupt(0x21, call);
    return FarPtr{call.es, call.bx};
}

void keep_resident(Machine& m, const Registers& caller, std::uint16_t paragraphs) {
    Registers call = dos_call(caller, 0x3100);
    call.dx = paragraphs;
    m.interrupt(0x21, call);
}

void hook_vector(Machine& m, const Registers& caller, std::uint8_t n, std::uint16_t entry,
                 SavedVector saved) {
    const FarPtr previous = get_vector(m, caller, n);
    const SegmentView data = m.segment(caller.cs);
    data.set(saved.segment, previous.segment);
    data.set(saved.offset, previous.offset);
    set_vector(m, caller, n, FarPtr{caller.cs, entry});
}

void chain_saved(Machine& m, Registers& r, SavedVector saved) {
    const SegmentView data = m.segment(r.cs);
    m.chain(FarPtr{data.get(saved.segment), data.get(saved.offset)}, r);
}

ProgramImage new_image(std::uint16_t end_offset) {
    ProgramImage image(end_offset);
    image.put(ProgramImage::kLoadOffset, kJmp);
    return image;
}

void put_signature(ProgramImage& image, std::uint16_t entry, std::string_view signature) {
    if (signature.size() != kSignatureBytes)
        throw std::logic_error("a handler's signature is six characters");
    image.put_text(static_cast<std::uint16_t>(entry - kSignatureBytes), signature);
}

void build_dispatcher(ProgramImage& image, const Dispatcher& d, std::span<const Service> services) {
    image.put(d.entry, kSti);
    image.put(d.no_service, kRet);
    for (int n = 0; n < d.functions; ++n)
        image.set(Field<std::uint16_t>{static_cast<std::uint16_t>(d.table + 2 * n)}, d.no_service);
    for (const Service& s : services) {
        if (s.function < 0 || s.function >= d.functions)
            throw std::logic_error("a service outside its dispatch table");
        image.set(Field<std::uint16_t>{static_cast<std::uint16_t>(d.table + 2 * s.function)},
                  d.service_entry(s.function));
        image.put(d.service_entry(s.function), kRet);
    }
}

}  // namespace tsrdesk::platform::resident
