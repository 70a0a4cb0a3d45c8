// Setting this test process's environment, which the processes it starts inherit.
#pragma once

#include <string>

namespace lv::test {

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// Sets a variable for the life of the object, then unsets it.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
        SetEnvironment(name_, value);
    }
    ~ScopedEnvironment() { UnsetEnvironment(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
};

}  // namespace lv::test
