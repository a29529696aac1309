// Comparing a long text a test makes with the text kept beside it in the source tree, line by
// line, so that a failure names the first line that differs. TSRDESK_UPDATE_GOLDEN=1 writes
// the file instead, for a deliberate change of the answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tsrdesk::support {

inline std::vector<std::string> golden_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline void expect_golden(const std::string& actual, const std::string& path) {
    if (const char* update = std::getenv("TSRDESK_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << path;
    std::ostringstream kept;
    kept << file.rdbuf();
    const auto want = golden_lines(kept.str());
    const auto got = golden_lines(actual);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "(end of file)";
        const std::string g = i < got.size() ? got[i] : "(end of text)";
        ASSERT_EQ(g, w) << path << ":" << i + 1 << " is the first line that differs";
    }
}

}  // namespace tsrdesk::support
