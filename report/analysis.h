// The second half of the report: each package's recorded CPUID results decoded into readable lines.
// Every block appends core text to `out`; print_analysis writes them all in order.
#pragma once

#include <string>

#include "capture/cpu_sys.h"

void print_cache(const CPU_PKG& pkg, std::string& out);
// The TLB table, after the caches: a block per kind as print_cache writes them; nothing without TLBs.
void print_tlbs(const CPU_PKG& pkg, std::string& out);
void print_leaf1(const CPU_PKG& pkg, std::string& out);
void print_leaf2(const CPU_PKG& pkg, std::string& out);
void print_leaf4(const CPU_PKG& pkg, std::string& out);
void print_leaf7(const CPU_PKG& pkg, std::string& out);
void print_leaf10(const CPU_PKG& pkg, std::string& out);
void print_leaf11(const CPU_PKG& pkg, std::string& out);
void print_leaf80000008(const CPU_PKG& pkg, std::string& out);
// The hypervisor's signature and highest leaf; nothing on a package without leaf 40000000h.
void print_hypervisor(const CPU_PKG& pkg, std::string& out);
// The line of one leaf 2 descriptor entry; descriptor 40h (no cache) writes nothing.
void print_desc(const CACHE_INFO& entry, std::string& out);
// One package's whole block, from its heading to the address sizes.
void print_package_analysis(const CPU_PKG& pkg, uint32_t index, std::string& out);
// The report's second half: every package in use, in order, under its heading.
void print_analysis(const CPU_SYS& sys, std::string& out);
