#pragma once
// Switches the C library's number conventions to German (decimal comma) for
// a scope, as a German desktop does to the whole process. The set-up
// generates de_DE.UTF-8; a test that uses this asserts ok(), so a missing
// locale fails the test instead of letting it pass in "C".
#include <clocale>
#include <cstring>
#include <string>

namespace vk::test {

class GermanNumbers {
public:
    GermanNumbers() : old_(std::setlocale(LC_NUMERIC, nullptr))
    {
        ok_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
              std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~GermanNumbers() { std::setlocale(LC_NUMERIC, old_.c_str()); }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

} // namespace vk::test
