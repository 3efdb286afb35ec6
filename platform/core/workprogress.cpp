#include "core/workprogress.h"

#include <utility>

namespace core {

namespace {

WorkObserver &observer()
{
    static WorkObserver current;
    return current;
}

} // namespace

WorkObserver setWorkObserver(WorkObserver next)
{
    return std::exchange(observer(), std::move(next));
}

void notifyWork(const WorkProgress &progress)
{
    if (const WorkObserver &current = observer())
        current(progress);
}

} // namespace core
