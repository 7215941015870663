// The brand string as core text: the processor's bytes, whatever they are, carried through UTF-8.
#pragma once

#include <cstddef>
#include <string>

// Brand bytes of 80h and above travel through core text as the private code points U+F780..U+F7FF,
// so that the wide encoder can turn each into the code point of the same number and the code page 932
// encoder back into the very byte the processor reported.
constexpr char32_t kBrandByteBase = 0xF700;
// UTF-8 core text of `count` brand bytes, up to the first NUL.
std::string brand_bytes_to_text(const char* bytes, std::size_t count);
