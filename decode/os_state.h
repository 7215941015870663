// What the operating system lets programs use: the register states XCR0 enables.
#pragma once

#include <cstdint>
#include <string>

// The state components XCR0's bits enable, by name, lowest bit first ("x87 SSE AVX opmask ..."); a
// set bit without a name as "bit n".
std::string xcr0_components(uint64_t xcr0);

// The XCR0 bits a feature's instructions need enabled, by the feature's short name (the feature
// table's): AVX and its kin need SSE and AVX state, AVX-512 also opmask, ZMM_Hi256 and Hi16_ZMM, AMX
// the tile states, MPX the bound registers, APX the extended registers. 0 for a feature that needs
// none of these.
uint64_t xcr0_needed(const char* short_name);
