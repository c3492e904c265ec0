#pragma once
// Script methods whose trailing arguments may be left out: one overload per argument count, the
// missing arguments taken from a tuple of defaults.
//
//   constexpr std::tuple<int, bool> kDefaults{0, false};   // entries of required ones unused
//   cls.method("Find", binder::withDefaults<&C::Find, kDefaults, 1>());

#include "bindings/binder/Binder.h"

#include <tuple>
#include <utility>

namespace binder {

namespace detail {

template <typename M>
struct MethodTraits;
template <typename C, typename R, typename... P>
struct MethodTraits<R (C::*)(P...)> {
    using Class = C;
    using Result = R;
    using Params = std::tuple<P...>;
};
template <typename C, typename R, typename... P>
struct MethodTraits<R (C::*)(P...) const> : MethodTraits<R (C::*)(P...)> {};

// `Method` called with the first `Given` arguments from the script and the rest from `Defaults`
// (a tuple of every parameter; the entries of the required ones are not used).
template <auto Method, const auto& Defaults, size_t Given, typename = std::make_index_sequence<Given>>
struct Leading;

template <auto Method, const auto& Defaults, size_t Given, size_t... I>
struct Leading<Method, Defaults, Given, std::index_sequence<I...>> {
    using Traits = MethodTraits<decltype(Method)>;
    using Params = typename Traits::Params;

    static typename Traits::Result call(typename Traits::Class* self, std::tuple_element_t<I, Params>... given)
    {
        return callAll(self, std::forward_as_tuple(given...), std::make_index_sequence<std::tuple_size_v<Params>>{});
    }

    template <typename GivenTuple, size_t... J>
    static typename Traits::Result callAll(typename Traits::Class* self, GivenTuple given, std::index_sequence<J...>)
    {
        return (self->*Method)(pick<J>(given)...);
    }

    template <size_t J, typename GivenTuple>
    static std::tuple_element_t<J, Params> pick(GivenTuple& given)
    {
        if constexpr (J < Given)
            return std::get<J>(given);
        else
            return std::get<J>(Defaults);
    }
};

} // namespace detail

// Overloads for every argument count from `Required` to all of them.
template <auto Method, const auto& Defaults, size_t Required, size_t... K>
auto withDefaults(std::index_sequence<K...>)
{
    return overloads(instance(&detail::Leading<Method, Defaults, Required + K>::call)...);
}

template <auto Method, const auto& Defaults, size_t Required>
auto withDefaults()
{
    constexpr size_t all = std::tuple_size_v<typename detail::MethodTraits<decltype(Method)>::Params>;
    return withDefaults<Method, Defaults, Required>(std::make_index_sequence<all - Required + 1>{});
}

} // namespace binder
