// The capture as JSON, for scripts: every processor with its ids, every package with its kinds and
// caches, and the files the run wrote. The shape is described by docs/leafscope.schema.json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "decode/package_facts.h"
#include "decode/tlb_table.h"

// One row of a kind's cache table as scripts see it. Sharing is unknown (empty) for a row that only a
// leaf 2 descriptor gave.
struct JSON_CACHE {
  uint32_t level;
  uint32_t type;  // the cache table's code: 1 data, 2 instruction, 3 unified, 4 trace
  uint32_t size;  // KiB; thousands of micro-ops for a trace cache
  uint32_t ways;
  uint32_t line;
  std::optional<uint32_t> shared_by;  // processors sharing one instance
  std::optional<uint32_t> instances;  // instances among the kind's processors
};

// The processors of a package that share one core design, with their counts and caches.
struct JSON_KIND {
  std::optional<std::string> kind;  // "performance", "efficiency", ...; empty in a package of one kind
  std::optional<std::string> microarchitecture;  // "Raptor Cove"; empty where the identity table has none
  uint32_t cores = 0;
  uint32_t threads = 0;
  std::vector<uint32_t> processors;  // system processor numbers, in package order
  std::vector<JSON_CACHE> caches;
  std::vector<std::string> flags;  // the feature table's names of the kind's set bits, sorted
  std::vector<TLB_INFO> tlbs;
  std::vector<LEAF_ROW> leaves;  // every row of the kind's own record (held_rows)
};

// The kinds of a package, each with its processors and the rows of its own cache table (leaf 2 rows
// included): a package of one kind has one, unnamed, holding every processor.
std::vector<JSON_KIND> package_kinds(const CPU_PKG& pkg);
std::vector<JSON_KIND> package_kinds(const PACKAGE_FACTS& facts);  // from facts already worked out

// The output files as the JSON names them: "cpuid/<name>", empty where the file was not written.
struct JSON_FILES {
  std::optional<std::string> report;
  std::optional<std::string> summary;
  std::vector<std::string> headers;
};
// Sorts the paths an OutputFiles wrote into the report, the summary and the emulation headers.
JSON_FILES json_files(const std::vector<std::string>& written);

// The JSON text, indented, ending in "\n". Only ASCII: everything else is written as \u escapes, so the
// same bytes are right in a UTF-8 file and on any console or pipe.
std::string json_output(const CPU_SYS& sys, const JSON_FILES& files);

// Bytes from the processor (brand, vendor) as JSON text: each byte up to the first NUL becomes the
// code point of the same number, as in the wide report, so any byte gives valid text and none is lost.
std::string latin1_text(const char* bytes, std::size_t count);
