// Boots a machine with both services through the installed library, checks one answer and
// encodes a picture (which needs the package's libpng and zlib).
#include <cstdio>
#include <memory>

#include "picture/png_encoder.h"
#include "platform/machine.h"
#include "sysserv/sysserv.h"
#include "uiserv/uiserv.h"

int main() {
    tsrdesk::platform::Machine pc;
    pc.load(std::make_unique<tsrdesk::sysserv::SysServ>());
    pc.load(std::make_unique<tsrdesk::uiserv::UiServ>());
    tsrdesk::platform::Registers r = pc.caller_registers();
    r.ax = 0x2C00;
    pc.interrupt(0x61, r);
    const tsrdesk::picture::IndexedImage dot{1, 1, {0}, {{0x55, 0xFF, 0xFF}}};
    const bool ok = pc.memory().read_string({r.ds, r.dx}) == "1.020" &&
                    tsrdesk::picture::encode_png(dot).size() > 8;
    std::puts(ok ? "consumer: sysserv answered" : "consumer: wrong answer");
    return ok ? 0 : 1;
}
