#pragma once

#include <functional>

namespace kit {

// The single entry through which every event from Qt (a click, a key, a text change, a
// menu item, a timer) reaches the program's handlers. Runs the handler; when it throws,
// shows the error report (showErrorReport) with the exception's message and returns
// normally, so no exception ever passes through Qt. An empty handler does nothing.
void runHandler(const std::function<void()>& handler) noexcept;

// Sets what runs first whenever runHandler begins a handler, that is whenever a user action
// begins (the application tells its data there); an empty function removes it.
void setActionStart(std::function<void()> start);

} // namespace kit
