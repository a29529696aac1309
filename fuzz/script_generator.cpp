// The grammar of the generated scripts.
#include "fuzz/script_generator.h"

#include <initializer_list>
#include <string>

namespace tsrdesk::fuzz {

namespace {

// Turns the fuzzer's bytes into the text of a Lua script that drives the pc module. A fixed head
// makes two machines, m and m2, and the shared tables; then come up to 40 statements, each in its
// own pcall. One function picks each statement's form and fills it from small value helpers, which
// mix likely arguments with values at or past the edges and of the wrong type. Statements that
// take a function call back into the same picker for its body, one level deeper. Every choice is
// read in turn from one FuzzInput, so the order of the reads decides the script.
constexpr int kMaxStatements = 40;
// Bounds the recursion: statement(0) may hold a body at depth 1, whose statements may hold bodies
// at depth 2, and those hold none. With at most 3 statements in a body and two bodies in a
// pc.together, one top statement grows to at most 1 + 6 + 36 = 43.
constexpr int kMaxDepth = 2;

// The parts one after another. The parts of a braced list are worked out in their order, so a
// script does not depend on the compiler's order for the operands of +: the test build must
// replay the very script that the fuzzing build found.
std::string cat(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts)
        out += p;
    return out;
}

// Holds the input by reference and the growing text, for one script. The private helpers return
// pieces of Lua source, not values, so a number such as 0x10000 reaches Lua spelled just as it
// stands here.
class Generator {
  public:
    explicit Generator(FuzzInput& in) : in_(in) {}

    std::string script() {
        out_ = "local pc = require('pc')\n";
        // When pc.machine raises an error, pcall puts the error value in m, so the next line
        // replaces it with a default machine. Without that, every later statement would act on
        // something that is no machine.
        out_ += "local made, m = pcall(pc.machine, " + machine_options() + ")\n";
        out_ += "if not made then m = pc.machine{} end\n";
        // rs and ro hold the segments and offsets of the routines made so far, with the same index
        // for both halves of one address. They are locals of the whole script, so the functions in
        // later statements share them.
        out_ += "local rs, ro, cables = {}, {}, {}\n";
        out_ += "local m2 = pc.machine{}\n";
        // The end of the input is looked at only between statements. A statement that runs out
        // halfway is finished with zeros: below gives 0, one_in gives false and a body gets no
        // statements.
        for (int i = 0; i < kMaxStatements && !in_.empty(); ++i)
            out_ += "pcall(function() " + statement(0) + " end)\n";
        return out_;
    }

  private:
    // --- values ------------------------------------------------------------------------
    std::string integer() {
        // Lua expressions, not C++ numbers: 2^31 is a float in Lua, 0/0 is not a number and 1/0 is
        // infinity. The last entries are strings, nil, a boolean and a table, to try the argument
        // checks.
        static constexpr const char* kEdges[] = {"0",
                                                 "1",
                                                 "-1",
                                                 "0x7F",
                                                 "0x80",
                                                 "0xFF",
                                                 "0x100",
                                                 "0x7FFF",
                                                 "0x8000",
                                                 "0xFFFF",
                                                 "0x10000",
                                                 "2^31",
                                                 "2^32",
                                                 "2^32 + 8000",
                                                 "2^53",
                                                 "math.maxinteger",
                                                 "math.mininteger",
                                                 "1.5",
                                                 "0/0",
                                                 "1/0",
                                                 "'12'",
                                                 "'x'",
                                                 "nil",
                                                 "true",
                                                 "{}"};
        if (in_.one_in(3)) return in_.pick(kEdges);
        return std::to_string(in_.one_in(2) ? in_.byte() : in_.word());
    }
    // One time in four this gives way to integer(), so callers must not count on 16 bits or even
    // on a number. byte() does the same.
    std::string word() { return in_.one_in(4) ? integer() : std::to_string(in_.word()); }
    std::string byte() { return in_.one_in(4) ? integer() : std::to_string(in_.byte()); }
    std::string seconds() {
        // Besides ordinary delays there are negative, infinite and non-number times. The bare x is
        // a global that the script never sets, so Lua reads it as nil.
        static constexpr const char* kTimes[] = {"0",   "0.001", "0.05", "0.2", "0.5",  "1",
                                                 "2.5", "5",     "-1",   "0/0", "1e8",  "'1'",
                                                 "nil", "1/0",   "0.03", "3",   "1e-9", "x"};
        return in_.pick(kTimes);
    }
    std::string vector() {
        static constexpr const char* kVectors[] = {"0x08", "0x09", "0x10", "0x16", "0x17",
                                                   "0x1A", "0x1C", "0x21", "0x60", "0x61",
                                                   "0x4A", "0x70", "0x66", "256",  "-1"};
        return in_.one_in(8) ? byte() : in_.pick(kVectors);
    }
    // Compares the spelling, not the value: "0x60" from the list of vectors gets a function from 0
    // to 21, while "96" from byte() falls through to any byte. A new spelling in that list needs
    // its own test here to get a narrowed range.
    std::string function_byte(const std::string& vector) {
        if (vector == "0x60") return std::to_string(in_.below(0x16));
        if (vector == "0x61") return std::to_string(in_.below(0x36));
        if (vector == "0x16" || vector == "0x1A" || vector == "0x10")
            return std::to_string(in_.below(0x13));
        return byte();
    }
    // With a vector, the table starts with an ah suited to it; up to four random registers follow
    // and may name ah again. Without one, as for m:call, ah comes up only by chance.
    std::string registers(const std::string& vector = "") {
        static constexpr const char* kNames[] = {"ax", "bx", "cx", "dx", "si", "di",    "bp", "sp",
                                                 "ds", "es", "ss", "cs", "ip", "flags", "ah", "al",
                                                 "bh", "bl", "ch", "cl", "dh", "dl"};
        // Now and then the argument is no table at all.
        if (in_.one_in(16)) return in_.one_in(2) ? "nil" : "5";
        std::string t = "{";
        if (!vector.empty()) t += "ah = " + function_byte(vector) + ", ";
        for (std::size_t n = in_.below(5); n > 0; --n) {
            const char* name = in_.pick(kNames);
            // The second letter chooses the size: ah and dl get byte(), ax and ds get word().
            const bool half = name[1] == 'h' || name[1] == 'l';
            t += std::string(name) + " = " + (half ? byte() : word()) + ", ";
        }
        if (in_.one_in(4)) t += std::string(in_.one_in(2) ? "cf" : "zf") + " = true, ";
        // Each entry ends with a comma of its own, which Lua allows before the closing brace, so
        // no entry needs to know whether it is the last.
        return t + "}";
    }
    std::string keys() {
        static constexpr const char* kKeys[] = {"'abc'",
                                                "'<Esc>'",
                                                "'<Enter>'",
                                                "'<<'",
                                                "'<'",
                                                "'<Nope>'",
                                                "'<F1><Up><Down><PgDn>'",
                                                "'\\0\\255'",
                                                "'<Ctrl-A><Ctrl-Z>'",
                                                "'<LShift-Down>y<LShift-Up>'",
                                                "'y'",
                                                "'n'",
                                                "'<Ins><Del><Backspace>'",
                                                "'<NumLock><CapsLock><ScrollLock>'",
                                                "'x<Tab><Shift-Tab>'",
                                                "''",
                                                "5",
                                                "nil"};
        std::string k = in_.pick(kKeys);
        // A second item becomes a further argument of m:keys, not more text in the first: 'y', 'n'
        // is two arguments.
        if (in_.one_in(3)) k += ", " + std::string(in_.pick(kKeys));
        return k;
    }
    // A routine's address as two expressions, usually one the script made.
    std::pair<std::string, std::string> address() {
        if (in_.one_in(4)) return {word(), word()};
        // Picks one of the first four routines. When fewer have been made, both expressions are
        // nil in Lua, which is a case worth trying too.
        const std::string i = std::to_string(1 + in_.below(4));
        return {"rs[" + i + "]", "ro[" + i + "]"};
    }
    // Gives none to three options, which may repeat or contradict each other. The caller has to be
    // ready for pc.machine to refuse them.
    std::string machine_options() {
        static constexpr const char* kOptions[] = {"profile = 'xt'",
                                                   "profile = 'pdp11'",
                                                   "model = 0xFE",
                                                   "model = 256",
                                                   "date = '1993-02-30'",
                                                   "date = '1999-12-31'",
                                                   "date = '2000-02-29'",
                                                   "date = '1993-05-17x'",
                                                   "time = '23:59:58'",
                                                   "time = '14:29:50'",
                                                   "time = '24:00:00'",
                                                   "mode = 7",
                                                   "mode = 1",
                                                   "mode = 0x13",
                                                   "mode = 300",
                                                   "serial = {0x3F8, 0}",
                                                   "serial = {1, 2, 3, 4, 5}",
                                                   "printer = {}",
                                                   "printer = {0x3BC}",
                                                   "typing = 0",
                                                   "typing = -1",
                                                   "typing = 0.001"};
        std::string t = "{";
        for (std::size_t n = in_.below(4); n > 0; --n)
            t += std::string(in_.pick(kOptions)) + ", ";
        return t + "}";
    }

    // --- statements --------------------------------------------------------------------
    std::string body(int depth) {
        // Each statement ends with a semicolon, so the caller can put more Lua straight after the
        // body.
        std::string b;
        for (std::size_t n = in_.below(4); n > 0; --n)
            b += statement(depth + 1) + "; ";
        return b;
    }

    // The body of a routine whose parameter must be named r, as both callers in statement() name
    // it. The ending is added after the other statements because Lua takes a return only as the
    // last statement of a block.
    std::string routine_body(int depth) {
        std::string b = body(depth);
        switch (in_.below(6)) {
            case 0:
                b += "return " + registers();
                break;
            case 1:
                // Changes the registers in place and returns nothing, the other way for a routine
                // to answer.
                b += "r.ax = " + word() + "; r.cf = true";
                break;
            case 2:
                b += "error('from a routine')";
                break;
            case 3: {
                // A hook that passes the call on to what was there before.
                b += "return m:chain(old_seg or 0, old_off or 0, r)";
                break;
            }
            // Two of the six choices come here: the routine just ends and leaves r as its body
            // left it.
            default:
                break;
        }
        return b;
    }

    std::string statement(int depth) {
        const bool nested = depth < kMaxDepth;
        // The forms with bodies must stay numbered last, since 21 is the count of forms without
        // one. A new plain form means raising both bounds and moving the later cases up. It also
        // changes the script that a saved input gives.
        switch (in_.below(nested ? 27 : 21)) {
            case 0: {
                static constexpr const char* kNames[] = {"'sysserv'", "'uiserv'", "'alarmpop'",
                                                         "'sysserv'", "'uiserv'", "'bogus'"};
                return std::string("m:load(") + in_.pick(kNames) + ")";
            }
            // Three numbers for one form make service calls three times as likely as most other
            // statements.
            case 1:
            case 2:
            case 3: {
                // The vector is drawn first because registers() chooses ah to suit it.
                const std::string v = vector();
                return "m:int(" + v + ", " + registers(v) + ")";
            }
            case 4: {
                const auto [seg, off] = address();
                return cat({in_.one_in(2) ? "m:call(" : "m:chain(", seg, ", ", off, ", ",
                            registers(), ")"});
            }
            case 5:
                return "m:keys(" + keys() + ")";
            case 6:
                return "m:advance(" + seconds() + ")";
            case 7: {
                static constexpr const char* kPokes[] = {"poke", "pokeb", "pokew"};
                const char* what = in_.pick(kPokes);
                // The fifth character tells the calls apart: b, w, or the closing NUL of plain
                // poke, which takes a string. Its pattern is three bytes in Lua (255, 0 and x), so
                // a count of 10 writes 30 bytes, with NULs among them.
                const std::string value = what[4] == 'b' ? byte()
                                          : what[4] == 'w'
                                              ? word()
                                              : "string.rep('\\255\\0x', " + byte() + ")";
                return cat({"m:", what, "(", in_.one_in(2) ? "m:data()" : word(), ", ", word(),
                            ", ", value, ")"});
            }
            case 8: {
                static constexpr const char* kPeeks[] = {"peek", "peekb", "peekw", "cstr"};
                const char* what = in_.pick(kPeeks);
                // peek and cstr are both four letters long, so both get the third argument; peekb
                // and peekw do not.
                return cat({"m:", what, "(", in_.one_in(2) ? "m:data()" : word(), ", ", word(),
                            what[4] == '\0' ? ", " + word() : "", ")"});
            }
            case 9:
                return "m:alloc(" + integer() + ")";
            case 10:
                if (in_.one_in(2)) return "m:inb(" + word() + ")";
                return cat({"m:outb(", word(), ", ", byte(), ")"});
            case 11: {
                static constexpr const char* kLooks[] = {
                    "m:screen()", "m:cursor()",     "m:tones()", "m:now()",
                    "m:time()",   "m:vector(0x16)", "m:data()"};
                if (in_.one_in(3))
                    return cat({in_.one_in(2) ? "m:text(" : "m:attr(", byte(), ", ", byte(),
                                in_.one_in(2) ? ", " + word() : "", ")"});
                return in_.pick(kLooks);
            }
            case 12: {
                static constexpr const char* kPaths[] = {"'/dev/null'", "'/nonexistent/x.wav'",
                                                         "''"};
                return cat({"m:wav(", in_.pick(kPaths), ", ", integer(), ", ", integer(), ")"});
            }
            case 13: {
                const auto [seg, off] = address();
                return "m:setvector(" + vector() + ", " + seg + ", " + off + ")";
            }
            case 14:
                return "collectgarbage()";
            case 15:
                // The callback of uiserv, then a call of it.
                return "m:int(0x60, {ah = 2, dl = " + byte() +
                       ", es = rs[1] or 0, bx = ro[1] or 0}); "
                       "m:int(0x60, {ah = 3})";
            case 16:
                // The new machine takes the place of m for the statements that follow. If its
                // options are refused, the assignment never happens and m stays the closed
                // machine. rs and ro keep the addresses made on the old one.
                return in_.one_in(4) ? "m:close(); m = pc.machine(" + machine_options() + ")"
                                     : "old_seg, old_off = m:vector(" + vector() + ")";
            case 17:
                // INT 16h AH=00h waits for a key, so the Esc is given first.
                return "m:keys('<Esc>'); m:int(0x16, {ah = 0})";
            case 18:
                // The digit is joined to the text 0x1, so 7 gives 0x17 and the functions run from
                // 0x10 to 0x19.
                return cat({"m:int(0x61, {ah = 0x1", std::to_string(in_.below(10)),
                            ", al = ", byte(), "})"});
            case 19: {
                static constexpr const char* kCableCalls[] = {
                    "c:unplug()",        "c:plug()",        "c:plugged()",
                    "c:sent(m)",         "c:sent(m2)",      "c:corrupt(m, 1)",
                    "c:corrupt(m2, 40)", "c:corrupt(m, 0)", "c:sent(5)"};
                // Keeps the first cable in cables[1], so that unplugging, corrupting and asking
                // what was sent act on the same cable from one statement to the next.
                return std::string("local c = cables[1] or pc.cable(m, m2); cables[1] = c; ") +
                       in_.pick(kCableCalls);
            }
            case 20: {
                static constexpr const char* kPictures[] = {
                    "m:png(dir .. '/screen.png')",
                    "m:png(dir .. '/screen.png', 2)",
                    "m:png(dir .. '/screen.png', 5)",
                    "m:png('/nonexistent/x.png')",
                    "m:png(dir .. '/screen.png', 1, '/nonexistent.psf')",
                    "m:png('')"};
                // dir is not declared in this script: run_target puts a line that sets it before
                // the generated text. Three times in four a cable is made instead, and it is not
                // kept in cables.
                return in_.one_in(4) ? in_.pick(kPictures) : "pc.cable(m, m2)";
            }
            // Only below the nesting limit: statements with bodies.
            case 21:
            case 22:
                // Both halves are appended in one assignment, so rs[i] and ro[i] always belong to
                // the same routine.
                return "local s, o = m:routine(function(r) " + routine_body(depth) +
                       " end); rs[#rs + 1], ro[#ro + 1] = s, o";
            case 23:
                return cat({"m:after(", seconds(), ", function() ", body(depth), " end)"});
            case 24:
                // Runs the body at once inside a coroutine. An error in it passes through the
                // wrapper to the pcall around the top statement.
                return "coroutine.wrap(function() " + body(depth) + " end)()";
            case 25:
                // Two sides at once, each on its own machine: the second side's statements
                // name m too, and mean m2.
                return cat({"pc.together(function() ", body(depth),
                            " end, function() local m = m2; ", body(depth), " end)"});
            default:
                // Also points a vector at the new routine, so later calls of that interrupt, and
                // of services that use it, may enter the generated body.
                return cat({"local s, o = m:routine(function(r) ", routine_body(depth),
                            " end); rs[#rs + 1], ro[#ro + 1] = s, o; m:setvector(", vector(),
                            ", s, o)"});
        }
    }

    FuzzInput& in_;
    std::string out_;
};

}  // namespace

// Reads on from where the input stands and leaves the bytes after the last statement unread. The
// generator lives only for this call, so it never outlasts the input it refers to.
std::string generate_script(FuzzInput& in) {
    return Generator(in).script();
}

}  // namespace tsrdesk::fuzz
