#pragma once

#include <cstddef>
#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>

// Shows a failure in an error box, where the user acted.
void ShowFailure(const std::exception &failure) noexcept;
void ShowUnknownFailure() noexcept;

// Runs the body of a slot or an event handler so that nothing it throws
// travels on through Qt's frames, where an exception is undefined behaviour:
// a failure is shown to the user here, and the window goes on.
template <class Body>
void RunGuarded(Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (const std::exception &failure) {
        ShowFailure(failure);
    } catch (...) {
        ShowUnknownFailure();
    }
}

namespace guarded_detail {

// Calls the body with as many of the signal's first arguments as it takes, as Qt does for a slot.
template <std::size_t N, class Body, class Tuple>
void callWithFirst(Body &body, Tuple &&args)
{
    if constexpr (N > 0 && ![]<std::size_t... I>(std::index_sequence<I...>) {
                      return std::is_invocable_v<Body &, std::tuple_element_t<I, std::remove_reference_t<Tuple>>...>;
                  }(std::make_index_sequence<N> {})) {
        callWithFirst<N - 1>(body, std::forward<Tuple>(args));
    } else {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            body(std::get<I>(std::forward<Tuple>(args))...);
        }
        (std::make_index_sequence<N> {});
    }
}

} // namespace guarded_detail

// A slot for connect() that runs `body` guarded. The body takes the signal's
// first arguments, as many as it names, or none.
template <class Body>
auto Guarded(Body body)
{
    return [body = std::move(body)](auto &&...args) mutable {
        RunGuarded([&] {
            guarded_detail::callWithFirst<sizeof...(args)>(
                body, std::forward_as_tuple(std::forward<decltype(args)>(args)...));
        });
    };
}
