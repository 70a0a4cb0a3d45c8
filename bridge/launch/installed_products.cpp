#include "bridge/launch/installed_products.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "platform/registry.h"

namespace lv::bridge {
namespace {

constexpr std::uint32_t kValueBufferSize = 260;

// The order the entries are kept in: edition code, then version, then the order they were
// read in. It agrees with ProductOrder wherever that orders two records, and it also orders
// the records that ProductOrder leaves unordered (different names with one edition code,
// such as Compact and COMPACT, or two names outside the edition list) by version, so that
// the lowest version of an edition comes first however its name is written.
auto SortKey(const InstalledProduct& p) {
    return std::make_tuple(EditionCode(p.appName), p.version);
}

// A string value as text: the data up to its first NUL or its end.
bool QueryText(const platform::RegistryKey& key, const char* name, std::string& out) {
    char buffer[kValueBufferSize];
    std::uint32_t size = kValueBufferSize;
    if (!key.Query(name, buffer, size)) return false;
    out.assign(buffer, std::find(buffer, buffer + size, '\0'));
    return true;
}

bool ReadRecord(const platform::RegistryKey& key, InstalledProduct& record) {
    std::string version;
    bool appName = QueryText(key, "AppName", record.appName);
    bool versionRead = QueryText(key, "Version", version);
    bool parsed = versionRead && record.ParseVersion(version);
    bool path = QueryText(key, "Path", record.path);
    bool language = QueryText(key, "Language", record.language);
    return appName && parsed && path && language;
}

}  // namespace

void InstalledProducts::Load() {
    entries_.clear();
    platform::RegistryKey main;
    if (!main.OpenMachine(kProductsKey)) return;
    std::int32_t total = 0;
    std::uint32_t size = sizeof total;
    if (!main.Query("Total", &total, size)) return;
    for (std::int32_t n = 0; n < total; ++n) {
        platform::RegistryKey subkey;
        if (!subkey.OpenSubkey(main, std::to_string(n).c_str())) continue;
        InstalledProduct record;
        record.index = n;
        if (ReadRecord(subkey, record)) Insert(record);
    }
}

void InstalledProducts::Insert(const InstalledProduct& record) {
    for (InstalledProduct& held : entries_) {
        if (held.appName == record.appName && held.version == record.version) {
            held.DeleteRegistryRecord();
            held = record;
            return;
        }
    }
    auto place = std::upper_bound(entries_.begin(), entries_.end(), record,
                                  [](const InstalledProduct& a, const InstalledProduct& b) {
                                      return SortKey(a) < SortKey(b);
                                  });
    entries_.insert(place, record);
}

bool InstalledProducts::FindFirst(InstalledProduct& record, ProductPredicate predicate) const {
    for (const InstalledProduct& entry : entries_) {
        if (predicate(record, entry)) {
            record = entry;
            return true;
        }
    }
    return false;
}

}  // namespace lv::bridge
