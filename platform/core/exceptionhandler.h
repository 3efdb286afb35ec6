#pragma once

#include "core/export.h"

#include <exception>
#include <functional>

namespace core {

// Where failures raised while an event is handled end up: the application's
// exception event. Controls and layers below the forms hand their failures
// here instead of letting them cross the event loop.
using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the handler and returns the one installed before.
KEVRA_CORE_EXPORT ExceptionHandler setExceptionHandler(ExceptionHandler handler);

// SilentAbort is dropped. Any other failure goes to the installed handler,
// or to the standard error output when none is installed. A handler that
// fails itself is reported on the standard error output.
KEVRA_CORE_EXPORT void handleException(std::exception_ptr error) noexcept;

// Runs action; a failure goes to handleException. Returns false on failure.
template<typename Action>
bool runGuarded(Action &&action) noexcept
{
    try {
        action();
        return true;
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}

} // namespace core
