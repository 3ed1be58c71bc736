# Debian's hardening for the builds that ship: the optimized configurations (the release, bundle and bench
# presets, and the package cpack makes from them). The set is what `dpkg-buildflags` gives for
# DEB_BUILD_MAINT_OPTIONS=hardening=+all (stack protector, fortified libc calls, format checks, RELRO with
# immediate binding), plus stack-clash protection and CET, which Debian's newer releases add to that set and
# `hardening-check` looks for. It is written out here rather than asked of dpkg-buildflags at configure time: the
# flags stay the same on every build host (a Fedora or Ubuntu builder has no dpkg, or another dpkg's set) and the
# package test can demand every line of hardening-check.
#
# Debug builds stay as they are: fortify needs optimization (glibc warns, and -Werror fails, without it), and the
# sanitizer and fuzz presets bring their own instrumentation. PIE is the compiler's default on Debian and its
# derivatives; hardening-check in the package test confirms it.
include(CheckCXXCompilerFlag)

set(TAVRENK_HARDENING_COMPILE_OPTIONS -fstack-protector-strong -Wformat -Werror=format-security
  -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
check_cxx_compiler_flag(-fstack-clash-protection TAVRENK_HAS_STACK_CLASH_PROTECTION)
if(TAVRENK_HAS_STACK_CLASH_PROTECTION)
  list(APPEND TAVRENK_HARDENING_COMPILE_OPTIONS -fstack-clash-protection)
endif()
# Intel CET (indirect branch tracking and the shadow stack); x86 only.
check_cxx_compiler_flag(-fcf-protection TAVRENK_HAS_CF_PROTECTION)
if(TAVRENK_HAS_CF_PROTECTION)
  list(APPEND TAVRENK_HARDENING_COMPILE_OPTIONS -fcf-protection)
endif()

set(optimized "$<CONFIG:RelWithDebInfo,Release,MinSizeRel>")
add_compile_options("$<${optimized}:${TAVRENK_HARDENING_COMPILE_OPTIONS}>")
add_link_options("$<${optimized}:LINKER:-z,relro;LINKER:-z,now>")
