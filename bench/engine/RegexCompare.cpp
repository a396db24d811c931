// Compares regular-expression libraries on the pattern searches' patterns, line by line over a
// tree's text files, as the search matches them: PCRE2's 16-bit library with JIT over UTF-16
// lines (the units the text rule compares; decoding is timed apart), and RE2 and Hyperscan over
// UTF-8 lines. Each round runs every library once, in turn, so that a busy machine slows them
// alike; prints the median time of each and the lines each found, which must agree.
//
// Usage: quindle-regex-compare TREE [MEGABYTES] [ROUNDS]   (defaults 64 and 5)
#define PCRE2_CODE_UNIT_WIDTH 16
#include <hs/hs.h>
#include <pcre2.h>
#include <re2/re2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TPattern {
    const char* Name;
    std::u16string Pcre2; // PCRE2 with UTF and UCP, as the search compiles it
    std::string Re2;      // RE2 and Hyperscan, UTF-8
};

// A whole word as the search defines it (no letter, digit or _ in Unicode on either side); RE2
// has no look-around, so there the neighbours are matched, which finds the same lines.
const std::vector<TPattern> kPatterns{
    {"whole word init", u"(?<![\\p{L}\\p{N}_])init(?![\\p{L}\\p{N}_])",
     "(?:^|[^\\pL\\pN_])init(?:$|[^\\pL\\pN_])"},
    {"fn_[a-z]+_init", u"fn_[a-z]+_init", "fn_[a-z]+_init"},
    {"[0-9]{4}-[0-9]{2}-[0-9]{2}", u"[0-9]{4}-[0-9]{2}-[0-9]{2}", "[0-9]{4}-[0-9]{2}-[0-9]{2}"},
};

// Text files' lines up to a total size: files holding a zero byte or invalid UTF-8 are left out,
// so that every library sees the same lines.
struct TCorpus {
    std::vector<std::string> Lines;
    std::vector<std::u16string> Units;
    std::size_t Bytes = 0;
};

bool Utf8ToUtf16(std::string_view in, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        char32_t cp = 0;
        std::size_t n = 0;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07;
            n = 4;
        } else {
            return false;
        }
        if (i + n > in.size()) {
            return false;
        }
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            if ((b >> 6) != 2) {
                return false;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return true;
}

TCorpus Load(const std::string& tree, std::size_t limit) {
    TCorpus corpus;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             tree, std::filesystem::directory_options::skip_permission_denied)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::u16string units;
    for (const auto& path : files) {
        if (corpus.Bytes >= limit) {
            break;
        }
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (text.find('\0') != std::string::npos || !Utf8ToUtf16(text, units)) {
            continue;
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            corpus.Lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        corpus.Bytes += text.size();
    }
    return corpus;
}

double Seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TREE [MEGABYTES] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::size_t limit = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64) << 20;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    TCorpus corpus = Load(argv[1], limit);
    const double decode = Seconds([&] {
        corpus.Units.resize(corpus.Lines.size());
        for (std::size_t i = 0; i < corpus.Lines.size(); ++i) {
            Utf8ToUtf16(corpus.Lines[i], corpus.Units[i]);
        }
    });
    std::printf("%s: %zu lines, %.1f MiB; UTF-8 to UTF-16 with this program's plain decoder (timed "
                "apart) %.3f s\n",
                argv[1], corpus.Lines.size(), static_cast<double>(corpus.Bytes) / (1 << 20),
                decode);
    std::printf("%-30s %-22s %9s %9s\n", "pattern", "library", "median s", "lines");
    for (const TPattern& pattern : kPatterns) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* pcre =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.Pcre2.data()), pattern.Pcre2.size(),
                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        pcre2_jit_compile(pcre, PCRE2_JIT_COMPLETE);
        pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
        RE2::Options options;
        options.set_log_errors(false);
        const RE2 re2(pattern.Re2, options);
        hs_database_t* database = nullptr;
        hs_compile_error_t* compileError = nullptr;
        hs_scratch_t* scratch = nullptr;
        if (!pcre || !re2.ok() ||
            hs_compile(pattern.Re2.c_str(), HS_FLAG_UTF8 | HS_FLAG_UCP | HS_FLAG_SINGLEMATCH,
                       HS_MODE_BLOCK, nullptr, &database, &compileError) != HS_SUCCESS ||
            hs_alloc_scratch(database, &scratch) != HS_SUCCESS) {
            std::fprintf(stderr, "%s: does not compile\n", pattern.Name);
            return 1;
        }
        std::size_t found[3] = {0, 0, 0};
        std::vector<double> times[3];
        const std::function<void()> runs[3] = {
            [&] {
                found[0] = 0;
                for (const std::u16string& line : corpus.Units) {
                    found[0] += pcre2_match(pcre, reinterpret_cast<PCRE2_SPTR>(line.data()),
                                            line.size(), 0, 0, data, nullptr) >= 0;
                }
            },
            [&] {
                found[1] = 0;
                for (const std::string& line : corpus.Lines) {
                    found[1] += RE2::PartialMatch(line, re2);
                }
            },
            [&] {
                found[2] = 0;
                for (const std::string& line : corpus.Lines) {
                    bool hit = false;
                    hs_scan(
                        database, line.data(), static_cast<unsigned>(line.size()), 0, scratch,
                        [](unsigned, unsigned long long, unsigned long long, unsigned,
                           void* context) {
                            *static_cast<bool*>(context) = true;
                            return 1;
                        },
                        &hit);
                    found[2] += hit;
                }
            },
        };
        for (int round = 0; round < rounds; ++round) {
            for (int library = 0; library < 3; ++library) {
                times[library].push_back(Seconds(runs[library]));
            }
        }
        const char* names[3] = {"PCRE2 16-bit JIT", "RE2 (UTF-8)", "Hyperscan (UTF-8)"};
        for (int library = 0; library < 3; ++library) {
            std::printf("%-30s %-22s %9.3f %9zu\n", pattern.Name, names[library],
                        Median(times[library]), found[library]);
        }
        hs_free_scratch(scratch);
        hs_free_database(database);
        pcre2_match_data_free(data);
        pcre2_code_free(pcre);
    }
    return 0;
}
