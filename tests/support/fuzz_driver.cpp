// Stand-in for libFuzzer's main under g++: replays every file of the corpus
// folders given on the command line, then VYN_FUZZ_RUNS seeded mutations of
// them (bytes flipped, inserted, erased, runs repeated, inputs joined).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Holds the whole corpus in memory, hands each input unchanged to the target, then feeds it
// mutants. Each mutant starts from a fresh copy of a corpus input, so changes never pile up from
// one run to the next. The target's return value is ignored: only a fault that ends the process
// stops the run before its closing line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

// An emptied vector may still own storage; null makes a read at size 0 fault instead of finding
// old bytes.
void Run(const Input& in) { LLVMFuzzerTestOneInput(in.empty() ? nullptr : in.data(), in.size()); }

Input Mutate(const std::vector<Input>& corpus, std::mt19937& rng) {
    Input in = corpus[rng() % corpus.size()];
    int steps = 1 + int(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        // Taken anew because earlier steps resize the input; cases that draw a position below n
        // skip n == 0, where the remainder is undefined.
        size_t n = in.size();
        switch (rng() % 7) {
        case 0:
            if (n) in[rng() % n] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            in.insert(in.begin() + (n ? rng() % (n + 1) : 0), uint8_t(rng()));
            break;
        case 2:
            if (n) in.erase(in.begin() + rng() % n);
            break;
        case 3:
            if (n) in[rng() % n] = uint8_t(rng());
            break;
        case 4:
            if (n > 1) {
                size_t a = rng() % n, len = 1 + rng() % std::min<size_t>(n - a, 64);
                // Copied out first, since insert may not take a range of the vector it grows. With
                // "abc", a = 1 and len = 2, two repeats give "abcbcbc".
                Input run(in.begin() + a, in.begin() + a + len);
                size_t times = 1 + rng() % 16;
                for (size_t t = 0; t < times && in.size() < 1 << 16; ++t)
                    in.insert(in.begin() + a, run.begin(), run.end());
            }
            break;
        case 5: {
            const Input& other = corpus[rng() % corpus.size()];
            // The size is tested before joining, so the result may pass 65536 by the other input's
            // length.
            if (in.size() < 1 << 16) in.insert(in.end(), other.begin(), other.end());
            break;
        }
        case 6:
            if (n) in.resize(rng() % n);
            break;
        }
    }
    return in;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Input> corpus;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path dir(argv[i]);
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream f(e.path(), std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    // One empty input keeps the remainder by corpus.size() defined.
    if (corpus.empty()) corpus.emplace_back();
    for (const auto& in : corpus) Run(in);
    long runs = 20000;
    // Text that is no number gives 0: the corpus alone is replayed.
    if (const char* r = std::getenv("VYN_FUZZ_RUNS")) runs = std::atol(r);
    // The fixed seed repeats the same mutants for a corpus loaded in the same order.
    std::mt19937 rng(12345);
    for (long i = 0; i < runs; ++i) Run(Mutate(corpus, rng));
    std::printf("fuzz: %zu corpus inputs, %ld mutations, no fault\n", corpus.size(), runs);
    return 0;
}
