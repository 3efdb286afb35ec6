#pragma once

#include "core/export.h"

#include <functional>

namespace core {

// How far a long piece of work (a print) has come, for whoever shows it:
// the report engine tells each page it finishes and when it writes the
// file; a program that shows progress (kevra-host on a terminal) observes.
// One observer per process, called on the thread doing the work.
enum class WorkPhase {
    Pages,   // pages laid out and written; pages holds how many so far
    Writing, // every page done: the file is completed and stored
};

struct WorkProgress
{
    WorkPhase phase = WorkPhase::Pages;
    int pages = 0;
};

using WorkObserver = std::function<void(const WorkProgress &)>;

// Installs observer (empty: none) and returns the one it replaces.
KEVRA_CORE_EXPORT WorkObserver setWorkObserver(WorkObserver observer);
// Tells the observer, when there is one.
KEVRA_CORE_EXPORT void notifyWork(const WorkProgress &progress);

} // namespace core
