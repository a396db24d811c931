// Writes the benchmark's synthetic tree, the same bytes on every run: nested folders of text in
// UTF-8 (some with a mark, some with CR LF), UTF-16 with a mark in both byte orders, binary files
// with zero bytes, hidden and non-ASCII names, and a rare word planted in known files. Beside the
// tree it writes the files a content search must report, case-sensitive and not, as paths
// relative to the tree.
//
// Usage: quindle-corpus-gen OUTDIR [FILES]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both spellings are ten bytes long, the length that Content overwrites in a binary file, so
// planting there leaves the file's size as it was.
constexpr const char* kWord = "Zyqvarnite";
constexpr const char* kUpperWord = "ZYQVARNITE";
// Caps the size asked of Content, not the file itself: marks, CR bytes and a planted word come on
// top.
constexpr std::size_t kMaxSize = 4 << 20;

// The standard fixes mt19937_64's output but not its distributions, so these are our own.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : fEngine(seed) {}
    // Gives 0 to n - 1. For n of 0 it returns 0 without a draw, so such a call leaves the sequence
    // where it was.
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : fEngine() % n; }
    // The top 53 bits over 2^53, which a double holds exactly: at least 0 and always below 1.
    double Unit() { return static_cast<double>(fEngine() >> 11) / 9007199254740992.0; }
    // Box-Muller: two uniform draws make one normal value. Taking 1 - Unit() moves the range to
    // above 0 and up to 1, so the logarithm never gets 0.
    double Normal() {
        const double u1 = 1.0 - Unit();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * Unit());
    }

private:
    std::mt19937_64 fEngine;
};

std::vector<std::string> Vocabulary(TRandom& random) {
    const std::vector<std::string> syllables = {
        "ka", "lo", "mi",  "ren", "tas", "por", "le",  "vi", "dan", "so", "ne",  "tu", "ber", "gal",
        "fi", "mo", "ra",  "sen", "ti",  "wo",  "hal", "pe", "da",  "li", "cor", "ex", "in",  "un",
        "re", "de", "pro", "ing", "ed",  "er",  "al",  "an", "st",  "th", "ch",  "sh", "ou",  "ea"};
    std::vector<std::string> words = {"café", "naïve",    "Größe", "über",  "привет", "日本語",
                                      "{",    "}",        "();",   "= 0;",  "return", "->",
                                      "//",   "#include", "int",   "struct"};
    while (words.size() < 3000) {
        std::string word;
        const std::size_t parts = 1 + random.Below(4);
        for (std::size_t i = 0; i < parts; ++i) {
            word += syllables[random.Below(syllables.size())];
        }
        if (random.Below(8) == 0) {
            // Syllables are lower-case ASCII, so subtracting 0x20 gives the capital: 'k' (0x6B)
            // becomes 'K' (0x4B). The fixed words above never come through here.
            word[0] = static_cast<char>(word[0] - 0x20);
        }
        if (random.Below(10) == 0) {
            word += "_" + syllables[random.Below(syllables.size())];
        }
        words.push_back(word);
    }
    return words;
}

// 16 MiB of lines to cut files from: larger than the largest file.
std::string TextPool(TRandom& random) {
    const std::vector<std::string> words = Vocabulary(random);
    std::string pool;
    pool.reserve(17 << 20);
    while (pool.size() < (16u << 20)) {
        const std::size_t indent = random.Below(4) * 4;
        std::string line(indent, ' ');
        const std::size_t length = 20 + random.Below(80);
        // The indent is at most 12 and length at least 20, so at least one word is added. The line
        // therefore ends in a space, which becomes the newline below.
        while (line.size() < length) {
            line += words[random.Below(words.size())] + ' ';
        }
        line.back() = '\n';
        pool += line;
    }
    return pool;
}

std::string Utf16(const std::string& ascii, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        // The braces make a string of these two bytes; parentheses would mean a count and a
        // character. 'a' becomes 61 00 in little-endian order and 00 61 in big-endian.
        out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

enum class EKind { Utf8, Utf8Mark, Utf8CrLf, Utf16Le, Utf16Be, Binary };

// One draw decides by cumulative percentages: 72 plain, 8 CR LF, 5 marked, 3 and 2 UTF-16, and the
// last 10 binary. An r of 84 gives Utf8Mark.
EKind PickKind(TRandom& random) {
    const std::size_t r = random.Below(100);
    if (r < 72) {
        return EKind::Utf8;
    }
    if (r < 80) {
        return EKind::Utf8CrLf;
    }
    if (r < 85) {
        return EKind::Utf8Mark;
    }
    if (r < 88) {
        return EKind::Utf16Le;
    }
    if (r < 90) {
        return EKind::Utf16Be;
    }
    return EKind::Binary;
}

struct TExpected {
    bool CaseSensitive = false;
    bool CaseInsensitive = false;
};

// The file's bytes; plant names the word to put in it, or nullptr.
std::string Content(TRandom& random, const std::string& pool, EKind kind, std::size_t size,
                    const char* plant, bool spoil, TExpected& expected) {
    if (kind == EKind::Binary) {
        std::string bytes(size, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random.Below(4) == 0 ? 0 : random.Below(256));
        }
        // After a zero byte: a text search never sees it.
        if (plant && size > 64) {
            bytes.replace(size / 2, 10, plant);
        }
        return bytes;
    }
    // Utf16 doubles every byte, so half is cut: a size of 4096 takes 2048 bytes and gives 4098
    // with the mark.
    const std::size_t asciiSize =
        kind == EKind::Utf16Le || kind == EKind::Utf16Be ? size / 2 : size;
    // The pool is at least four times the largest size, so the subtraction cannot wrap. It also
    // ends in a newline, so find always succeeds; after the last newline, start equals the pool's
    // size and substr gives empty text.
    std::size_t start = random.Below(pool.size() - asciiSize - 1);
    start = pool.find('\n', start) + 1;
    std::string text = pool.substr(start, asciiSize);
    if (plant) {
        const std::size_t at = text.empty() ? 0 : random.Below(text.size());
        // The spaces keep the word apart from its neighbours, so a whole-word search finds it too.
        text.insert(at, std::string(" ") + plant + " ");
        const bool upper = plant == std::string(kUpperWord);
        // The capital spelling counts only when case is ignored, giving false and true. A spoiled
        // file belongs in neither list, although it holds the word.
        expected = {!upper && !spoil, !spoil};
    }
    switch (kind) {
    case EKind::Utf8CrLf: {
        std::string crlf;
        for (char c : text) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return crlf;
    }
    case EKind::Utf8Mark:
        // The byte FF never occurs in valid UTF-8, so a spoiled file has the mark but does not
        // decode.
        return "\xEF\xBB\xBF" + text + (spoil ? "\xFF" : "");
    case EKind::Utf16Le:
    case EKind::Utf16Be: {
        // The pool's few non-ASCII bytes become single units: still a valid UTF-16 file.
        return Utf16(text, kind == EKind::Utf16Le);
    }
    default:
        return text;
    }
}

// The index is unique to each folder, so two folders under one parent cannot share a name.
std::string FolderName(TRandom& random, std::size_t index) {
    const std::size_t r = random.Below(20);
    if (r == 0) {
        return ".hidden_" + std::to_string(index);
    }
    if (r == 1) {
        return "données_" + std::to_string(index);
    }
    if (r == 2) {
        return "日本語_" + std::to_string(index);
    }
    return "dir_" + std::to_string(index);
}

std::string FileName(TRandom& random, std::size_t index) {
    static const char* const kExtensions[] = {".txt", ".c", ".h", ".md", ".log", ".dat", ""};
    const std::string ext = kExtensions[random.Below(7)];
    const std::size_t r = random.Below(20);
    if (r == 0) {
        return ".hidden_" + std::to_string(index) + ext;
    }
    if (r == 1) {
        return "résumé_" + std::to_string(index) + ext;
    }
    if (r == 2) {
        return "文件_" + std::to_string(index) + ext;
    }
    return "file_" + std::to_string(index) + ext;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: quindle-corpus-gen OUTDIR [FILES]\n";
        return 2;
    }
    const fs::path out = argv[1];
    const std::size_t fileCount = argc == 3 ? std::stoul(argv[2]) : 50000;
    // Every random choice draws from this one engine, so adding or removing a draw changes
    // everything generated after it.
    TRandom random(0x5155494E444C45); // fixed: the same tree on every run
    const std::string pool = TextPool(random);
    // The word arising by chance in the pool would put it in files the lists leave out, so the run
    // ends before anything is written.
    if (pool.find(kWord) != std::string::npos) {
        return 1;
    }

    // Folders: each new one under a random earlier one, no deeper than eight levels.
    std::vector<fs::path> folders = {out / "tree"};
    std::vector<int> depth = {0};
    for (std::size_t i = 1; i < fileCount / 30; ++i) {
        std::size_t parent = random.Below(folders.size());
        // Ends because the root, at depth 0, can always be drawn.
        while (depth[parent] >= 8) {
            parent = random.Below(folders.size());
        }
        folders.push_back(folders[parent] / FolderName(random, i));
        depth.push_back(depth[parent] + 1);
    }
    // Must come before the lists are opened: this also makes OUTDIR, and a stream creates no
    // folders.
    for (const fs::path& folder : folders) {
        fs::create_directories(folder);
    }

    std::ofstream cased(out / "expected-case-sensitive.txt");
    std::ofstream caseless(out / "expected-case-insensitive.txt");
    std::size_t largest = 0;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < fileCount; ++i) {
        const fs::path path = folders[random.Below(folders.size())] / FileName(random, i);
        const EKind kind = PickKind(random);
        // Log-normal sizes with a median of 4096 bytes; one standard deviation multiplies or
        // divides by about 4.5, giving some 18,400 or 914 bytes.
        const double size = std::exp(std::log(4096.0) + 1.5 * random.Normal());
        const auto bytes = static_cast<std::size_t>(std::min<double>(size, kMaxSize));
        const bool planted = i % 500 == 7;
        // Files 7, 507, 1007 and so on carry the word, and every fourth of them, 7, 2007 and so
        // on, has it in capitals. The default 50000 files give 100 planted, 25 in capitals.
        const char* plant = planted ? (i % 2000 == 7 ? kUpperWord : kWord) : nullptr;
        const bool spoil = planted && kind == EKind::Utf8Mark && i % 1500 == 7;
        TExpected expected;
        const std::string content = Content(random, pool, kind, bytes, plant, spoil, expected);
        // The temporary stream closes at the end of the statement, so content files are open one
        // at a time.
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        largest = std::max(largest, content.size());
        total += content.size();
        // Works on the path's text alone: OUTDIR/tree/dir_3/file_7.txt gives dir_3/file_7.txt. The
        // lists keep the order of generation and are not sorted.
        const std::string relative = path.lexically_relative(folders[0]).string();
        if (expected.CaseSensitive) {
            cased << relative << '\n';
        }
        if (expected.CaseInsensitive) {
            caseless << relative << '\n';
        }
    }
    std::ofstream(out / "largest.txt") << largest << '\n';
    std::printf("%zu files in %zu folders, %.1f MB, largest %zu bytes; word %s\n", fileCount,
                folders.size(), static_cast<double>(total) / 1e6, largest, kWord);
    return 0;
}
