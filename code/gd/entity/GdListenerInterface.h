#pragma once

#include <type_traits>

// Which listener interface a listener pointer is of, for the save-game link resolver: a saved link may put a
// sink only into a list of the interface the sink announced itself as, or of one that interface extends (the
// lists rely on the addresses agreeing along such a chain, see CGdListenerList). Anything else would call the
// sink's object as a class it is not.
//
// An interface that others extend, and every interface extending one, names itself and what it extends:
//     using ListenerInterface = CGdFigureListener;
//     using ListenerExtends = CGdEntityPositionedListener;  // void for the first of the chain
// An interface naming neither extends none. One that inherits the names without restating them does not
// compile (below), so a chain cannot silently lose a link.
struct SGdListenerInterface {
    const SGdListenerInterface* extends;
};

template <class T, class = void>
struct TGdListenerExtends {
    using Type = void;
};

template <class T>
struct TGdListenerExtends<T, std::void_t<typename T::ListenerInterface>> {
    static_assert(std::is_same_v<typename T::ListenerInterface, T>,
                  "a listener interface extending another names itself as ListenerInterface");
    static_assert(std::is_void_v<typename T::ListenerExtends> || std::is_base_of_v<typename T::ListenerExtends, T>,
                  "a listener interface extends one of its bases");
    using Type = typename T::ListenerExtends;
};

template <class T>
constexpr const SGdListenerInterface* GdListenerExtendedInterface();

template <class T>
inline constexpr SGdListenerInterface kGdListenerInterface{GdListenerExtendedInterface<T>()};

template <class T>
constexpr const SGdListenerInterface* GdListenerExtendedInterface() {
    using Extends = typename TGdListenerExtends<T>::Type;
    if constexpr (std::is_void_v<Extends>) {
        return nullptr;
    } else {
        return &kGdListenerInterface<Extends>;
    }
}

// The interface of a pointer to T (const or not).
template <class T>
constexpr const SGdListenerInterface& GdListenerInterfaceOf() {
    return kGdListenerInterface<std::remove_cv_t<T>>;
}

// True when a listener of interface `listener` may sit in a list of interface `list`.
inline bool GdListenerFits(const SGdListenerInterface& listener, const SGdListenerInterface& list) {
    for (const SGdListenerInterface* at = &listener; at; at = at->extends) {
        if (at == &list) return true;
    }
    return false;
}
