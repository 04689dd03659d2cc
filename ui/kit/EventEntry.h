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

// Connects a Qt signal to handler through runHandler, for windows built of plain Qt widgets:
// what the handler throws is reported and never passes through Qt. The handler takes the
// signal's arguments or none; the connection ends with context.
template <typename Signal, typename Handler>
requires(!std::is_member_function_pointer_v<Handler>) QMetaObject::Connection
    connectEvent(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal,
                 const QObject* context, Handler handler,
                 Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, context,
        [handler = std::move(handler)](const auto&... arguments) {
            runHandler([&] {
                if constexpr (std::is_invocable_v<const Handler&, decltype(arguments)...>)
                    handler(arguments...);
                else
                    handler();
            });
        },
        type);
}

// The same for a member function of receiver, which is also the context.
template <typename Signal, typename Receiver, typename Slot>
requires std::is_member_function_pointer_v<Slot> QMetaObject::Connection
connectEvent(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal,
             Receiver* receiver, Slot slot, Qt::ConnectionType type = Qt::AutoConnection)
{
    return connectEvent(
        sender, signal, receiver,
        [receiver, slot](const auto&... arguments) {
            if constexpr (std::is_invocable_v<Slot, Receiver*, decltype(arguments)...>)
                std::invoke(slot, receiver, arguments...);
            else
                std::invoke(slot, receiver);
        },
        type);
}

} // namespace kit
