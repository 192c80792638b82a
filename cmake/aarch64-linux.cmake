# Cross-compiles for 64-bit ARM Linux with Debian's cross compiler, against the arm64 libraries installed
# beside the native ones (multiarch). Test programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# pkg-config answers with the arm64 libraries' .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Test programs run on the machine's arm64 loader and libraries (multiarch). Not with the cross compiler's own
# root (qemu-aarch64 -L /usr/aarch64-linux-gnu): there, under Debian 12's qemu, a program that starts a thread hangs.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
