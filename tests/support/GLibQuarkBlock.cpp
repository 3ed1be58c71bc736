#include "GLibQuarkBlock.h"

#if defined(__SANITIZE_ADDRESS__)

#include <glib.h>
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <link.h>

// The sanitizer runtime's allocator queries; GCC 12 ships no header for them.
extern "C" {
int __sanitizer_get_ownership(const volatile void *pointer);
std::size_t __sanitizer_get_allocated_size(const volatile void *pointer);
}

namespace {

// GLib's QUARK_BLOCK_SIZE: the first array holds this many name pointers.
constexpr std::size_t QuarkBlockBytes = 2048 * sizeof(gchar *);

bool IsFirstQuarkBlock(const void *candidate)
{
    if (!__sanitizer_get_ownership(candidate) || __sanitizer_get_allocated_size(candidate) != QuarkBlockBytes)
        return false;
    // Quark 0 is never given out; the next ones are the names GLib registered first.
    const auto *names = static_cast<const gchar *const *>(candidate);
    return names[0] == nullptr && names[1] != nullptr && names[1] == g_quark_to_string(1)
        && names[2] == g_quark_to_string(2);
}

int FindInGLibData(dl_phdr_info *info, size_t, void *found)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "/libglib-2.0.so"))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W))
            continue;
        const std::uintptr_t begin = (info->dlpi_addr + segment.p_vaddr + alignof(void *) - 1) & ~(alignof(void *) - 1);
        const std::uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        for (std::uintptr_t at = begin; at + sizeof(void *) <= end; at += sizeof(void *)) {
            void *value = *reinterpret_cast<void *const *>(at);
            if (value && IsFirstQuarkBlock(value)) {
                *static_cast<void **>(found) = value;
                return 1;
            }
        }
    }
    return 1;
}

}

void IgnoreGLibFirstQuarkBlock()
{
    // Makes sure the quark table exists and has names in it before it is looked for.
    g_quark_from_static_string("tavrenk-test-process");
    void *block = nullptr;
    dl_iterate_phdr(FindInGLibData, &block);
    if (block)
        __lsan_ignore_object(block);
}

#else

void IgnoreGLibFirstQuarkBlock() { }

#endif
