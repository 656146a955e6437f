// A bounded random-mutation fuzzer for the targets in this folder, for
// compilers without libFuzzer: it starts from seed files, applies random edits
// (bit flips, byte changes, cuts, repeats, splices, bracket runs) and feeds
// each result to the target for a fixed time. A crash or a sanitizer report
// ends the process, which fails the test; the seed printed first replays it.
#include "fuzz_target.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Loads the seeds into memory, runs each once unchanged, then mutates copies of randomly picked
// seeds until the time is up and hands each to the linked target. A single generator makes the
// random choices, so a replay needs the same seed files in the same order as well as the same
// number. The seed list is never empty, which the modulo picks in main() and mutate() rely on.
std::vector<std::string> readSeeds(const std::vector<std::string> &paths)
{
    std::vector<std::string> seeds;
    for (const std::string &path : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(path, ec)) {
                if (!entry.is_regular_file() || entry.file_size() > 4 * 1024 * 1024)
                    continue;
                std::ifstream in(entry.path(), std::ios::binary);
                seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        } else if (std::filesystem::is_regular_file(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (seeds.empty())
        seeds.emplace_back("{}");
    return seeds;
}

// Stacks one to eight edits on s in place, so a later edit can work on what an earlier one
// inserted.
void mutate(std::string &s, std::mt19937_64 &rng, const std::vector<std::string> &seeds)
{
    // Pieces that JSON and TeX readers treat specially, with values at the edges: 1e309 exceeds a
    // double, 9223372036854775808 is one more than a signed 64-bit integer holds, and the last two
    // bytes are not valid UTF-8 on their own.
    static const std::string tokens[] = {"{", "}", "[", "]", "\"", "\\", ":", ",", "null", "true", "1e309", "-0",
                                         "9223372036854775808", "$$", "$", "\\(", "\\[", "\\frac{", "\xff", "\xc3"};
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        // May equal the size, so an insert can also append; cases that touch an existing byte wrap
        // it, and 5 in a 5-byte string becomes 0.
        const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 8) {
        case 0:
            if (!s.empty())
                s[at % s.size()] ^= char(1 << (rng() % 8));
            break;
        case 1:
            if (!s.empty())
                s[at % s.size()] = char(rng());
            break;
        case 2:
            if (!s.empty())
                s.erase(at % s.size(), 1 + rng() % 64);
            break;
        case 3:
            s.insert(at, tokens[rng() % std::size(tokens)]);
            break;
        case 4:
            if (!s.empty()) {
                const size_t from = rng() % s.size();
                // from is below the size, so the modulus is at least 1.
                const size_t len = 1 + rng() % std::min<size_t>(256, s.size() - from);
                s.insert(at, s.substr(from, len));
            }
            break;
        case 5: {
            const std::string &other = seeds[rng() % seeds.size()];
            if (!other.empty()) {
                const size_t from = rng() % other.size();
                s.insert(at, other.substr(from, 1 + rng() % 512));
            }
            break;
        }
        case 6:
            // Up to 600 unclosed brackets of one kind, to drive recursive readers deep.
            s.insert(at, std::string(1 + rng() % 600, "[{"[rng() % 2]));
            break;
        default:
            s.resize(at);
            break;
        }
        // Bounds a large seed named directly as well, since readSeeds() limits size only for files
        // found in a directory.
        if (s.size() > 8 * 1024 * 1024)
            s.resize(8 * 1024 * 1024);
    }
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 30;
    unsigned long long seed = std::random_device{}();
    std::vector<std::string> seedPaths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            seedPaths.push_back(arg);
    }
    const std::vector<std::string> seeds = readSeeds(seedPaths);
    std::printf("mutation fuzzing for %.0f s from %zu seeds, --seed %llu\n", seconds, seeds.size(), seed);
    // Flushed before the first run, because a crash would lose buffered output and with it the
    // seed number.
    std::fflush(stdout);
    std::mt19937_64 rng(seed);
    for (const std::string &s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(s.data()), s.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        // A copy, so the seeds stay unchanged for later rounds.
        std::string input = seeds[rng() % seeds.size()];
        mutate(input, rng, seeds);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
        ++runs;
    }
    std::printf("%llu runs, no crash\n", runs);
    return 0;
}
