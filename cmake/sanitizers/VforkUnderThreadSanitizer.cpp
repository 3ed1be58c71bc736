// QProcess starts children with clone(CLONE_VM | CLONE_VFORK): the child borrows the parent's memory until it
// execs. GCC 12's ThreadSanitizer handles every clone as a fork and marks, in that shared memory, the process as
// "forked while multi-threaded": the parent then dies at its next new thread ("starting new threads after
// multi-threaded fork is not supported"), or, told not to, stops checking that thread. In a ThreadSanitizer build
// every program (the tests, their helpers and Tavrenk itself) takes clone itself: a clone that shares the memory
// goes straight to the C library, which is right for a child that only execs; every other clone still goes
// through the sanitizer.
#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void *), void *, int, void *, ...);

CloneFunction SanitizerClone()
{
    static const auto next = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return next;
}

CloneFunction SystemClone()
{
    static const auto system = [] {
        void *library = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return reinterpret_cast<CloneFunction>(library ? dlsym(library, "clone") : nullptr);
    }();
    return system;
}

}

extern "C" int clone(int (*function)(void *), void *stack, int flags, void *argument, ...)
{
    // The optional arguments are passed on whatever the flags say: the C library reads only those they name.
    va_list rest;
    va_start(rest, argument);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    const CloneFunction real = (flags & CLONE_VM) && SystemClone() ? SystemClone() : SanitizerClone();
    return real(function, stack, flags, argument, parentTid, tls, childTid);
}

#endif
