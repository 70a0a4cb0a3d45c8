#include "comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>

namespace lv::test {
namespace {

bool HasCommaSeparator() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5";
}

bool TryLocale(const char* name) {
    if (std::setlocale(LC_ALL, name) == nullptr) {
        return false;
    }
    if (!HasCommaSeparator()) {
        std::setlocale(LC_ALL, "C");
        return false;
    }
    try {
        std::locale::global(std::locale(name));
    } catch (const std::exception&) {
        // The C++ library of this platform knows only "C"; the C locale is set.
    }
    return true;
}

}  // namespace

std::string UseCommaLocale() {
    const char* const names[] = {"de_DE.UTF-8",         "de_DE.utf8", "de_DE",  "fr_FR.UTF-8",
                                 "German_Germany.1252", "de-DE",      "German", "French"};
    for (const char* name : names) {
        if (TryLocale(name)) {
            return name;
        }
    }
#if !defined(_WIN32)
    // No such locale installed: compile one where only this process looks for it.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lv-test-locales";
    std::filesystem::create_directories(dir);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (!std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) {
        (void)std::system(command.c_str());
    }
    setenv("LOCPATH", dir.c_str(), 1);
    if (TryLocale("de_DE.UTF-8")) {
        return "de_DE.UTF-8";
    }
#endif
    return {};
}

void UseCLocale() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
}

}  // namespace lv::test
