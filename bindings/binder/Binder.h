#pragma once
// A small typed binder over tolua++: one script module declares its native classes with it.
//
//   binder::Module net(L, "net");
//   net.cls<CNetManager>("CNetManager", binder::base<CCallBack>)
//       .method("Instance", &CNetManager::Instance)        // static: CNetManager:Instance()
//       .method("SendMsg", binder::overloads(&CNetManager::SendMsg1, &CNetManager::SendMsg2))
//       .method("GetState", &CNetManager::GetState);       // instance: mgr:GetState()
//   net.cls<MsgCoder>("MsgCoder").ctor<>();                // MsgCoder:new()
//
// - Member functions become instance methods, other function pointers static methods; both are
//   called with method syntax. Overloads are chosen by the script argument count.
// - Arguments convert by C++ parameter type (see Convert.h): numbers (integers, floats, enums;
//   64-bit integers also from decimal strings), bool, strings, engine points, sizes, rectangles
//   and colours (tables), std::vector of those (array tables) and bound objects (T* or T&; nil is
//   null). A non-const reference to a value type is an out-parameter: the script passes its entry
//   value and gets it back after the normal result, in parameter order.
// - Results: values as above; objects as userdata of the script class of their dynamic type
//   (engine objects tracked, others not owned by the script); a bound class returned by value is
//   a copy the script collector deletes.
// - `ctor` adds "new": engine objects are created autoreleased and tracked, other classes are
//   deleted by the script collector. `deleter` adds a method that deletes the native object.
// - Errors ("#ferror in function 'lua_<module>_<Class>_<method>'.", "invalid 'cobj' ...", the
//   argument count and "invalid arguments ..." texts) go through engine::raiseBindingError.
// - A bound base class must be registered first, and be the class's first (non-virtual) base, so
//   that a pointer to the derived object is also a pointer to the base.

#include "bindings/binder/Convert.h"
#include "bindings/binder/Dispatch.h"

#include <cstring>
#include <tuple>
#include <utility>

namespace binder {

template <typename B>
struct BaseClass {};
template <typename B>
inline constexpr BaseClass<B> base{};

// A free function whose first parameter is the object, bound as an instance method (for script
// helpers a class does not have itself).
template <typename F>
struct AsInstance {
    F function;
};
template <typename C, typename R, typename... P>
AsInstance<R (*)(C*, P...)> instance(R (*function)(C*, P...))
{
    return {function};
}

template <typename... F>
struct Overloads {
    std::tuple<F...> functions;
};
template <typename... F>
Overloads<F...> overloads(F... functions)
{
    return {{functions...}};
}

namespace detail {

template <typename Of>
void pushIfOut(lua_State* L, typename Of::Stored& stored, int& results)
{
    if constexpr (Of::isOut) {
        Of::pushOut(L, stored);
        ++results;
    }
}

// Reads every argument (script index 2 on), calls, pushes the result and the out-parameters.
template <typename R, typename... P, typename Call, size_t... I>
int callWithArguments(lua_State* L, Call&& call, std::index_sequence<I...>)
{
    std::tuple<typename Param<P>::Stored...> args{};
    if (!(Param<P>::read(L, 2 + static_cast<int>(I), std::get<I>(args)) && ...))
        return kInvalidArguments;
    int results = 0;
    if constexpr (std::is_void_v<R>) {
        call(Param<P>::pass(std::get<I>(args))...);
    } else {
        Result<R>::push(L, call(Param<P>::pass(std::get<I>(args))...));
        results = 1;
    }
    (pushIfOut<Param<P>>(L, std::get<I>(args), results), ...);
    return results;
}

template <typename T, typename F>
struct Function;

template <typename T, typename R, typename... P>
struct Function<T, R (*)(P...)> {
    static constexpr CallKind kind = CallKind::Static;
    static constexpr int arity = sizeof...(P);
    static int invoke(lua_State* L, const void* storage, void*)
    {
        R (*f)(P...);
        std::memcpy(&f, storage, sizeof f);
        return callWithArguments<R, P...>(L, [f](auto&&... a) -> decltype(auto) { return f(std::forward<decltype(a)>(a)...); },
                                          std::index_sequence_for<P...>{});
    }
};

template <typename T, typename C, typename M, typename R, typename... P>
struct MemberFunction {
    static_assert(std::is_base_of_v<C, T>, "the method belongs to another class");
    static constexpr CallKind kind = CallKind::Instance;
    static constexpr int arity = sizeof...(P);
    static int invoke(lua_State* L, const void* storage, void* self)
    {
        M f;
        std::memcpy(&f, storage, sizeof f);
        C* object = static_cast<T*>(self);
        return callWithArguments<R, P...>(
            L, [f, object](auto&&... a) -> decltype(auto) { return (object->*f)(std::forward<decltype(a)>(a)...); },
            std::index_sequence_for<P...>{});
    }
};

template <typename T, typename C, typename R, typename... P>
struct Function<T, R (C::*)(P...)> : MemberFunction<T, C, R (C::*)(P...), R, P...> {};
template <typename T, typename C, typename R, typename... P>
struct Function<T, R (C::*)(P...) const> : MemberFunction<T, C, R (C::*)(P...) const, R, P...> {};
template <typename T, typename C, typename R, typename... P>
struct Function<T, R (C::*)(P...) noexcept> : MemberFunction<T, C, R (C::*)(P...) noexcept, R, P...> {};
template <typename T, typename C, typename R, typename... P>
struct Function<T, R (C::*)(P...) const noexcept> : MemberFunction<T, C, R (C::*)(P...) const noexcept, R, P...> {};
template <typename T, typename R, typename... P>
struct Function<T, R (*)(P...) noexcept> : Function<T, R (*)(P...)> {};

template <typename T, typename C, typename R, typename... P>
struct Function<T, AsInstance<R (*)(C*, P...)>> {
    static_assert(std::is_base_of_v<C, T>, "the helper takes another class");
    static constexpr CallKind kind = CallKind::Instance;
    static constexpr int arity = sizeof...(P);
    static int invoke(lua_State* L, const void* storage, void* self)
    {
        AsInstance<R (*)(C*, P...)> wrapped;
        std::memcpy(&wrapped, storage, sizeof wrapped);
        C* object = static_cast<T*>(self);
        return callWithArguments<R, P...>(
            L, [wrapped, object](auto&&... a) -> decltype(auto) { return wrapped.function(object, std::forward<decltype(a)>(a)...); },
            std::index_sequence_for<P...>{});
    }
};

template <typename T, typename F>
Overload makeOverload(F f)
{
    static_assert(sizeof(F) <= kFunctionStorage);
    Overload overload;
    overload.arity = Function<T, F>::arity;
    overload.invoke = &Function<T, F>::invoke;
    std::memcpy(overload.function, &f, sizeof f);
    return overload;
}

template <typename T, typename... P>
int construct(lua_State* L, const void*, void*)
{
    return callWithArguments<void, P...>(
        L,
        [L](auto&&... a) {
            T* object = new T(std::forward<decltype(a)>(a)...);
            if constexpr (std::is_base_of_v<engine::Ref, T>) {
                object->autorelease();
                engine::pushTrackedObject(L, object, object, ClassName<T>::value);
            } else {
                engine::pushOwnedObject(L, object, ClassName<T>::value);
            }
        },
        std::index_sequence_for<P...>{}) + 1;
}

template <typename T>
int destroySelf(lua_State* L, const void*, void* self)
{
    engine::invalidateScriptObject(L, 1);
    delete static_cast<T*>(self);
    return 0;
}

// Deletes objects the script collector owns (classes that are not engine objects).
template <typename T>
int collect(lua_State* L)
{
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

template <typename T>
lua_CFunction collectorFor()
{
    if constexpr (std::is_base_of_v<engine::Ref, T> || !std::is_destructible_v<T>)
        return nullptr;
    else
        return &collect<T>;
}

} // namespace detail

class Module;

// The class table of one bound class; every call adds to the table and returns the builder.
template <typename T>
class Class {
public:
    Class(lua_State* L, const char* module, const char* name, const char* base) : _state(L), _module(module)
    {
        detail::declareClass(L, name, base, detail::collectorFor<T>());
        engine::registerScriptType(typeid(T), name);
        _name = engine::scriptTypeName(typeid(T));
        ClassName<T>::value = _name;
    }

    template <typename F>
    Class& method(const char* name, F function)
    {
        detail::Binding b = binding(detail::Function<T, F>::kind, name);
        b.overloads.push_back(detail::makeOverload<T>(function));
        detail::addBinding(_state, _name, name, std::move(b));
        return *this;
    }

    template <typename... F>
    Class& method(const char* name, Overloads<F...> set)
    {
        static_assert(((detail::Function<T, F>::kind == detail::Function<T, std::tuple_element_t<0, std::tuple<F...>>>::kind) && ...),
                      "overloads are all static or all instance methods");
        detail::Binding b = binding(detail::Function<T, std::tuple_element_t<0, std::tuple<F...>>>::kind, name);
        std::apply([&](auto... f) { (b.overloads.push_back(detail::makeOverload<T>(f)), ...); }, set.functions);
        detail::addBinding(_state, _name, name, std::move(b));
        return *this;
    }

    template <typename... P>
    Class& ctor()
    {
        detail::Binding b = binding(detail::CallKind::Constructor, "new");
        detail::Overload overload;
        overload.arity = sizeof...(P);
        overload.invoke = &detail::construct<T, P...>;
        b.overloads.push_back(overload);
        detail::addBinding(_state, _name, "new", std::move(b));
        return *this;
    }

    Class& deleter(const char* name)
    {
        static_assert(!std::is_base_of_v<engine::Ref, T>, "engine objects live by their reference count");
        detail::Binding b = binding(detail::CallKind::Instance, name);
        detail::Overload overload;
        overload.invoke = &detail::destroySelf<T>;
        b.overloads.push_back(overload);
        detail::addBinding(_state, _name, name, std::move(b));
        return *this;
    }

    // A hand-written script function (it makes its own checks).
    Class& raw(const char* name, lua_CFunction function)
    {
        detail::addFunction(_state, _name, name, function);
        return *this;
    }

private:
    detail::Binding binding(detail::CallKind kind, const char* method) const
    {
        return detail::makeBinding(kind, _module, _name, method);
    }

    lua_State* _state;
    const char* _module;
    const char* _name = nullptr;
};

// One script module: its classes live in the global namespace (or, with Table::Own, in a global
// table of the module's name); their binding function names carry the module name.
class Module {
public:
    enum class Table { Global, Own };
    Module(lua_State* L, const char* name, Table table = Table::Global);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    template <typename T>
    Class<T> cls(const char* name)
    {
        return Class<T>(_state, _name, name, nullptr);
    }

    template <typename T, typename B>
    Class<T> cls(const char* name, BaseClass<B>)
    {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class");
        return Class<T>(_state, _name, name, baseName(ClassName<B>::value, name));
    }

private:
    // The registered name of a base class, or null (logged) when it has not been registered.
    static const char* baseName(const char* registered, const char* className);

    lua_State* _state;
    const char* _name;
    Table _table;
};

} // namespace binder
