// The samples the READMEs show ("$ zrkhost ..." and what follows) are what the commands print: each
// is run, and its lines, with runs of blanks as one (a sample may wrap a long line), must be found in
// the output in order; a line "..." stands for lines left out.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/run_zrkhost.h"

namespace zrk::testing {
namespace {

struct Sample {
    std::string where;  // "simhost/README.md line 185"
    std::vector<std::string> args;
    std::vector<std::string> lines;
};

// The words of a command line as a shell splits them: blanks apart, 'quoted' kept whole.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(word);
    return out;
}

std::vector<Sample> SamplesOf(const std::string& file) {
    std::ifstream in(std::string(ZRK_SOURCE_DIR) + "/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<Sample> out;
    bool block = false;
    bool collecting = false;  // lines after a "$ " line of this block
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            block = !block;
            collecting = false;
            continue;
        }
        if (!block) continue;
        if (line.rfind("$ ", 0) == 0) {
            std::vector<std::string> words = Words(line.substr(2));
            if (words.empty() || words.front().find("zrkhost") == std::string::npos) continue;
            words.erase(words.begin());
            out.push_back({file + " line " + std::to_string(number), words, {}});
            collecting = true;
        } else if (collecting) {
            out.back().lines.push_back(line);
        }
    }
    return out;
}

std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(ReadmeSamplesTest, EverySampleIsWhatTheCommandPrints) {
    // A sample that names a plug-in names a fixture, run from the folder the suite builds them in.
    // check-package of a package holding a Mac build: the suite builds no such package, and the
    // package tests hold each line of that listing to its own fixture.
    const std::string notRun = "check-package";
    std::vector<Sample> samples = SamplesOf("README.md");
    for (Sample& sample : SamplesOf("simhost/README.md")) samples.push_back(std::move(sample));
    ASSERT_FALSE(samples.empty());
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.where);
        if (!sample.args.empty() && sample.args.front() == notRun) continue;
        bool named = false;
        for (const std::string& arg : sample.args) named = named || arg == "--plugin";
        RunOptions options;
        if (named) options.folder = ZRK_FIXTURE_PLUGIN_DIR;
        Outcome run = RunZrkhost(named ? sample.args : WithPlugin(sample.args), options);
        std::string output = Squeezed(run.out + "\n" + run.err);
        // The sample's pieces between "..." lines, each found after the one before.
        std::vector<std::string> pieces(1);
        for (const std::string& line : sample.lines) {
            if (Squeezed(line) == "...") {
                pieces.emplace_back();
            } else {
                pieces.back() += line + "\n";
            }
        }
        size_t from = 0;
        for (const std::string& piece : pieces) {
            std::string wanted = Squeezed(piece);
            if (wanted.empty()) continue;
            size_t at = output.find(wanted, from);
            EXPECT_NE(at, std::string::npos) << "not printed so:\n"
                                             << piece << "\nprinted:\n"
                                             << run.out << run.err;
            if (at != std::string::npos) from = at + wanted.size();
        }
    }
}

}  // namespace
}  // namespace zrk::testing
