#pragma once

#include <QObject>
#include <functional>
#include <type_traits>

namespace kit {

// The single entry through which every event from Qt (a click, a key, a text change, a
// menu item, a timer) reaches the program's handlers. Runs the handler; when it throws,
// shows the error report (showErrorReport) with the exception's message and returns
// normally, so no exception ever passes through Qt. An empty handler does nothing.
void runHandler(const std::function<void()>& handler) noexcept;

// Sets what runs first whenever runHandler begins a handler, that is whenever a user action
// begins (the application tells its data there); an empty function removes it.
void setActionStart(std::function<void()> start);

namespace detail {

// The connected function takes exactly the signal's first arguments that the handler takes,
// never more: a private signal's last argument is a tag Qt passes as a null reference, which
// must not be bound.
template <typename Handler, typename... Arguments>
auto eventFunction(Handler handler, QtPrivate::List<Arguments...>)
{
    return [handler = std::move(handler)](Arguments... arguments) {
        runHandler([&] { handler(arguments...); });
    };
}

} // namespace detail

// Connects a Qt signal to handler through runHandler, for windows built of plain Qt widgets:
// what the handler throws is reported and never passes through Qt. The handler takes the
// signal's first arguments or none; the connection ends with context.
template <typename Signal, typename Handler>
requires(!std::is_member_function_pointer_v<Handler>) QMetaObject::Connection
    connectEvent(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal,
                 const QObject* context, Handler handler,
                 Qt::ConnectionType type = Qt::AutoConnection)
{
    using Arguments = typename QtPrivate::FunctionPointer<Signal>::Arguments;
    constexpr int taken = QtPrivate::ComputeFunctorArgumentCount<Handler, Arguments>::Value;
    static_assert(taken >= 0, "the handler takes none of the signal's arguments");
    return QObject::connect(
        sender, signal, context,
        detail::eventFunction(std::move(handler),
                              typename QtPrivate::List_Left<Arguments, taken>::Value{}),
        type);
}

// The same for a member function of receiver, which is also the context.
template <typename Signal, typename Receiver, typename Slot>
requires std::is_member_function_pointer_v<Slot> QMetaObject::Connection
connectEvent(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal,
             Receiver* receiver, Slot slot, Qt::ConnectionType type = Qt::AutoConnection)
{
    using Arguments = typename QtPrivate::FunctionPointer<Signal>::Arguments;
    constexpr int taken = QtPrivate::FunctionPointer<Slot>::ArgumentCount;
    return QObject::connect(sender, signal, receiver,
                            detail::eventFunction(
                                [receiver, slot](auto&&... arguments) {
                                    std::invoke(slot, receiver,
                                                std::forward<decltype(arguments)>(arguments)...);
                                },
                                typename QtPrivate::List_Left<Arguments, taken>::Value{}),
                            type);
}
} // namespace kit
