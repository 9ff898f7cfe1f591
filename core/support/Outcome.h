#pragma once
#include "core/support/Error.h"

#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tsn {

// What a piece of work gave: its value, or the text of the error it threw. Workers hand
// it back so that no exception crosses an event loop.
template <typename T>
struct Outcome {
    std::optional<T> value; // nothing: the work failed
    QString error;          // the message when it failed

    bool succeeded() const { return value.has_value(); }
};

// Runs `work` and catches what it throws: a tsn::Error gives its message, any other
// exception the text of what().
template <typename Work>
auto outcomeOf(Work &&work) -> Outcome<std::invoke_result_t<Work>>
{
    try {
        return {std::forward<Work>(work)(), {}};
    } catch (const Error &error) {
        return {std::nullopt, error.message()};
    } catch (const std::exception &error) {
        return {std::nullopt, QString::fromLocal8Bit(error.what())};
    }
}

} // namespace tsn
