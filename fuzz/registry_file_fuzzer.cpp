// The registry file that stands in for the registry on linux (REGEDIT4 text):
// the parse, the keys and values it leaves, the rewrite that deletes a key, and
// the bridge's reading of the viewer's installation records from such a file
// (which deletes superseded records, so it rewrites the file as well).
//
// Input: the file's text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/launch/installed_product.h"
#include "bridge/launch/installed_products.h"
#include "fuzz/fuzz_check.h"
#include "platform/posix/registry_text.h"
#include "platform/registry.h"

namespace {

namespace regfile = lv::platform::regfile;

bool SameValue(const regfile::Value* a, const regfile::Value* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->type == b->type && a->data == b->data;
}

// Every (key, value name) pair that a section of the document names.
std::vector<std::pair<std::string, std::string>> NamedValues(const regfile::Document& document) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const regfile::Section& section : document.sections) {
        for (const regfile::Entry& entry : section.entries)
            pairs.emplace_back(section.path, entry.name);
    }
    return pairs;
}

const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string dir =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm/lv-fuzz-XXXXXX" : "/tmp/lv-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(dir.data()) != nullptr);
        std::string file = dir + "/registry.reg";
        setenv(lv::platform::kRegistryFileVariable, file.c_str(), 1);
        return file;
    }();
    return path;
}

std::string ReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    regfile::Document document = regfile::ParseDocument(text);
    regfile::Tree tree(document);

    // Sections lie inside the text, in order, without overlapping.
    std::size_t previousEnd = 0;
    for (const regfile::Section& section : document.sections) {
        FUZZ_CHECK(previousEnd <= section.begin && section.begin <= section.end);
        FUZZ_CHECK(section.end <= text.size());
        previousEnd = section.end;
    }
    std::vector<std::pair<std::string, std::string>> named = NamedValues(document);

    // Deleting a key's sections takes all of that key's values and no value of another key.
    int rewrites = 0;
    for (const regfile::Section& section : document.sections) {
        if (section.remove || section.path.empty() || ++rewrites > 4) continue;
        std::string key = regfile::FoldKey(section.path);
        std::string rewritten = regfile::WithoutKeySections(text, section.path);
        FUZZ_CHECK(rewritten.size() <= text.size());
        regfile::Document after = regfile::ParseDocument(rewritten);
        FUZZ_CHECK(after.valid == document.valid);
        regfile::Tree afterTree(after);
        for (const auto& [path, name] : named) {
            if (regfile::FoldKey(path) == key) {
                FUZZ_CHECK(afterTree.Find(path, name) == nullptr);
            } else {
                FUZZ_CHECK(SameValue(afterTree.Find(path, name), tree.Find(path, name)));
            }
        }
    }

    // The installation records, read from the file as the bridge reads them.
    const std::string& file = ScratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    lv::bridge::InstalledProducts products;
    products.Load();
    const auto& entries = products.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i].index >= 0);
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            FUZZ_CHECK(!(entries[i].appName == entries[j].appName &&
                         entries[i].version == entries[j].version));
            FUZZ_CHECK(!lv::bridge::ProductOrder(entries[j], entries[i]));
        }
    }
    // Deleting superseded records leaves a file that still reads as one.
    FUZZ_CHECK(regfile::ParseDocument(ReadBack(file)).valid == document.valid);
    return 0;
}
