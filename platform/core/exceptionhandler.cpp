#include "core/exceptionhandler.h"

#include "core/errors.h"

#include <cstdio>

namespace core {

namespace {

ExceptionHandler &installedHandler()
{
    static ExceptionHandler handler;
    return handler;
}

void printToStderr(std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown exception\n");
    }
}

} // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler handler)
{
    ExceptionHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

void handleException(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort &) {
        return;
    } catch (...) {
    }
    const ExceptionHandler handler = installedHandler();
    if (!handler) {
        printToStderr(error);
        return;
    }
    try {
        handler(error);
    } catch (...) {
        printToStderr(std::current_exception());
    }
}

} // namespace core
