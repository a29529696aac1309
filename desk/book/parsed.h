// The result of reading something a person typed: the value, or why it was refused.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tsrdesk::book {

template <typename T>
class Parsed {
  public:
    Parsed(T value) : value_(std::move(value)) {}  // NOLINT: a value converts implicitly
    static Parsed refused(std::string why) {
        Parsed p;
        p.why_ = std::move(why);
        return p;
    }

    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    // Says what is wrong and what is expected instead; empty for a value.
    [[nodiscard]] const std::string& why() const { return why_; }

  private:
    Parsed() = default;
    std::optional<T> value_;
    std::string why_;
};

}  // namespace tsrdesk::book
