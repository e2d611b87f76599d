find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_ttf SDL2_mixer)
pkg_check_modules(XIPH REQUIRED IMPORTED_TARGET ogg theoradec vorbis vorbisfile)
# The encoders, for the test writers only.
pkg_check_modules(XIPHENC REQUIRED IMPORTED_TARGET theoraenc vorbisenc)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(DXHEADERS REQUIRED IMPORTED_TARGET DirectX-Headers)
# Vulkan: only the GPU stand-ins in compat/ include its header.
pkg_check_modules(VULKAN REQUIRED IMPORTED_TARGET vulkan)
# Assimp reads FBX for the reader stand-in and writes it for the test writers.
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)
# SHA-256 of the shader and pipeline caches.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
