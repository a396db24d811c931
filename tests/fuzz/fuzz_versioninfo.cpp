// The version-information reader on any bytes, taken both as an image (PE, ELF) and as a block:
// it never reads out of bounds and never loops, the file reader agrees with the in-memory one,
// and every node reachable in a block answers a query by its path.
#include "platform/versioninfo/BlockLayout.h"
#include "platform/versioninfo/VersionInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace platform::versioninfo;

namespace {

using Span = std::span<const std::uint8_t>;

// Deep enough for any block a resource compiler writes, shallow enough to bound the walk.
constexpr int kMaxDepth = 16;

[[noreturn]] void Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, path.c_str());
    std::abort();
}

int MemoryFile() {
    static const int fd = memfd_create("fuzz-versioninfo", 0);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

// Queries a path; a value found must lie inside the block, and all of it is read.
bool Query(Span block, const std::string& path, Span& value) {
    if (!QueryValue(block, path, value)) {
        return false;
    }
    if (value.data() < block.data() || value.data() + value.size() > block.data() + block.size()) {
        Fail("the value lies outside the block", path);
    }
    (void)Utf16LeToUtf8(value);
    return true;
}

bool Query(Span block, const std::string& path) {
    Span value;
    return Query(block, path, value);
}

// Every child of the node is found again by its path, unless the path cannot name it: a key
// with a backslash, an empty key, a unit that does not survive the trip through UTF-8, or an
// earlier sibling of the same name on the way.
void Walk(Span block, const NodeLayout& node, const std::string& path, bool nameable, int depth) {
    std::size_t pos = node.ChildrenBegin;
    while (depth < kMaxDepth && pos < node.End && node.End - pos >= kHeaderSize) {
        NodeLayout child;
        if (!ParseNode(block, pos, node.End, child)) {
            return;
        }
        const std::string key =
            Utf16LeToUtf8(block.subspan(child.KeyBegin, child.KeyEnd - child.KeyBegin));
        const std::string childPath = path + "\\" + key;
        bool named = nameable && !key.empty() && key.find('\\') == std::string::npos &&
                     key.find("\xEF\xBF\xBD") == std::string::npos;
        Span value;
        if (!Query(block, childPath, value)) {
            if (named) {
                Fail("a child is not found by its path", childPath);
            }
        } else if (value.data() != block.data() + child.ValueBegin ||
                   value.size() != child.ValueEnd - child.ValueBegin) {
            named = false;
        }
        Walk(block, child, childPath, named, depth + 1);
        pos = Align4(child.End);
    }
}

void QueryAll(Span block) {
    for (const char* path : {"\\", "", "\\\\", "\\VarFileInfo\\Translation", "\\StringFileInfo",
                             "\\StringFileInfo\\\\", "\\\xFF\xFE", "\\StringFileInfo\\040904E4"}) {
        Query(block, path);
    }
    Span translation;
    if (QueryValue(block, "\\VarFileInfo\\Translation", translation)) {
        for (std::size_t i = 0; i + 4 <= translation.size() && i < 64; i += 4) {
            char table[16];
            std::snprintf(table, sizeof table, "%04X%04X", ReadU16(translation, i),
                          ReadU16(translation, i + 2));
            for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "ProductName",
                                     "ProductVersion", "LegalCopyright"}) {
                Query(block, std::string("\\StringFileInfo\\") + table + "\\" + name);
            }
        }
    }
    NodeLayout root;
    if (ParseNode(block, 0, block.size(), root)) {
        Walk(block, root, "", true, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Span input(data, size);
    QueryAll(input);

    Bytes block;
    const bool found = BlockFromImage(input, block);
    if (found != !block.empty() || block.size() > size) {
        Fail("the block found does not fit the image", "");
    }

    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    Bytes fromFile;
    const bool foundInFile = GetFileVersionInfo("/proc/self/fd/" + std::to_string(fd), fromFile);
    if (foundInFile != found || fromFile != block) {
        Fail("the file reader and the memory reader disagree", "");
    }

    if (found) {
        // A copy of exactly the block's size, so that a read past its end is caught.
        const auto exact = std::make_unique<std::uint8_t[]>(block.size());
        std::copy(block.begin(), block.end(), exact.get());
        QueryAll(Span(exact.get(), block.size()));
    }
    return 0;
}
