#include "platform/sync.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

uint32_t CurrentThreadId()
{
    // gettid never answers 0; the value is cached per thread since the lock paths ask often.
    thread_local const uint32_t id = static_cast<uint32_t>(gettid());
    return id;
}

void YieldTimeSlice()
{
    sched_yield();
}

void SleepMilliseconds(uint32_t milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
