// Every text the program shows or writes, each in Japanese (the program's own language) and in
// English, keyed by Text. A text is looked up in the language of the person the run speaks to
// (tr: help, messages, the console, the dialogs) or in the language of the files it writes (tr_file:
// the report, the summary, the headers). A text that takes values is a printf format whose two forms
// hold the same directives in the same order; the catalogue test holds every row to that.
#pragma once

#include <cstddef>
#include <span>
#include <string>

enum class Lang : unsigned char { ja, en };

enum class Text : unsigned short {
  // The command line.
  usage,
  usage_hint,
  unknown_argument,        // %s: the word
  given_twice,             // %s: the option
  not_together,            // %s, %s: the option, and the mode's option it does nothing with
  compare_and_baseline,
  replay_with_fleet,
  baseline_with_json,
  compare_operands,
  baseline_operands,
  replay_needs_file,
  encoding_values,
  json_needs_file,
  lang_values,
  side_values,
  side_needs_replay,
  side_one_machine,        // %s: the recording
  brief_needs_compare,
  // What a run says.
  stdout_failure,
  stdout_json_failure,
  unreachable_processor,   // %u: the processor
  no_processor_read,
  json_on_own_file,        // %s: the file
  output_on_input,         // %s, %s: the output, and the input
  baseline_output_in_input,// %s, %s: the input folder, and the output
  out_of_memory,
  unexpected_error,        // %s: what the exception says
  standard_input,
  cannot_read_input,       // %s: the source
  // The comparison and the baseline runs.
  this_machine,
  folder_unfinished,       // %s, %s: the folder, and why
  folder_unreadable,       // %s, %s: the folder, and why
  folder_loop,             // %s, %s: the folder, and the one it is in
  guest_of,                // %s: the log
  host_of,                 // %s: the log
  fleet_progress,          // %llu, %llu, %llu: read, used, left out
  no_processor_in,         // %s: the recording
  no_baseline,             // %llu: left out
  baseline_made,           // %llu: used
  baseline_left_out,       // %llu: left out
  baseline_closest,        // %s: the recording
  baseline_forms_left_out,
  baseline_duplicates,     // %llu: the count
  baseline_skipped,        // %llu: the count
  baseline_unrecorded,     // %u, %s, %s: the component, the input, and what followed
  baseline_unrecorded_left_out,
  baseline_out_stem,       // %s: OUT
  baseline_vendors_differ, // %s, %s, %s, %s: each recording and its vendor
  baseline_component_differs,// %u, then %s, %u, %u for each recording: the component, the recording, its size and offset
  // The summary list and the drawing (the console and the main dialog), the register list.
  label_name,
  label_cores,
  label_threads,
  label_l1_instruction,
  label_l1_data,
  label_l2,
  label_l3,
  label_extensions,
  label_identity,
  label_virtual_machine,
  identity_microcode,      // %.8x: the revision
  unknown,
  none,
  socket,                  // %i: the package
  trace_cache_cell,        // %d, %d, %d: K µops, ways, instances
  cache_cell_unshared,     // %d, %s, %d: KB, ways, line bytes
  cache_cell,              // %d, %d, %s, %d: KB, instances, ways, line bytes
  core_kinds_title,
  kind_performance,
  kind_efficient,
  kind_low_power,
  column_ecx_or_count,
  column_eax_in,
  column_eax_out,
  leaf2_execution,         // %d: the execution
  // The report and the summary file.
  report_registers,
  report_configuration,
  report_package_brand,
  report_cpuid_output,
  analysis_kind_features,
  analysis_topology,
  analysis_topology_columns_kinds,
  analysis_topology_columns,
  analysis_core_kinds,
  analysis_kind_counts,
  analysis_read_on,
  analysis_codename,
  analysis_microarchitecture,
  analysis_kind_microarchitecture,
  analysis_level,
  analysis_usable_level,   // %s: the level
  analysis_microcode,      // %.8x: the revision
  analysis_os_off,
  analysis_tlbs,
  analysis_kind_tlbs,
  analysis_caches,
  analysis_kind_caches,
  analysis_brand_index,
  analysis_line_size,
  analysis_logical_processors,
  analysis_leaf2_execution,
  analysis_pmu_version,
  analysis_pmu_counters,
  analysis_pmu_width,
  analysis_pmu_vector,
  analysis_pmu_fixed,
  analysis_pmu_fixed_width,
  analysis_shift,
  analysis_virtual_size,
  analysis_physical_size,
  analysis_no_hypervisor_leaves,
  analysis_hypervisor,
  analysis_highest_leaf,
  analysis_package,
  analysis_details,
  analysis_counts,
  analysis_title,
  summary_heading,
  summary_trace_cache,
  summary_cache_unshared,
  summary_cache,
  // The recordings' readers.
  reader_cannot_read,
  reader_cannot_read_file,
  reader_empty_name,
  reader_cannot_open,
  reader_not_regular,
  reader_no_such_file,
  reader_link_loop,
  reader_access_denied,
  reader_name_too_long,
  reader_is_directory,
  reader_io_error,
  reader_is_fifo,
  reader_is_device,
  reader_is_socket,
  reader_not_regular_file,
  reader_not_cpuid_r,
  reader_not_libcpuid,
  reader_not_hwloc,
  reader_too_large,
  reader_utf16,
  reader_line_too_long,
  reader_not_text,
  reader_heading_twice,
  reader_heading_without_rows,
  reader_unnumbered_heading_without_rows,
  reader_leaf_twice,
  reader_not_processor_number,
  reader_too_many_processors,
  reader_empty,
  reader_unknown_form,
  reader_no_processors,
  reader_not_pu_name,
  reader_folder_without_pu,
  reader_no_rows,
  cpuid_r_not_heading,
  cpuid_r_after_colon,
  cpuid_r_row_before_heading,
  cpuid_r_no_leaf,
  cpuid_r_no_sub,
  cpuid_r_no_colon,
  cpuid_r_row_shape,
  cpuid_r_after_edx,
  hwloc_not_x86,
  hwloc_row_shape,
  hwloc_mask,
  libcpuid_heading,
  libcpuid_heading_after_headless,
  libcpuid_stray_line,
  libcpuid_index,
  libcpuid_entry_shape,
  libcpuid_registers,
  libcpuid_after_registers,
  libcpuid_entry_twice,
  libcpuid_entry_missing,
  libcpuid_count_differs,
  text_dump_heading_after_headless,
  text_dump_row_outside,
  text_dump_row_shape,
  text_dump_sub_mark,
  text_dump_state_component,
  virtualbox_row_shape,
  virtualbox_host_without_guest,
  vmware_row_shape,
  x86info_row_shape,
  side_not_two_machines,   // %s: the recording
  log_no_guest,
  log_no_host,
  json_unreadable,
  json_format,
  json_no_processors,
  json_no_rows,
  json_package_without_processors,
  json_kind_without_processors,
  json_not_in_package,
  json_too_deep,
  json_not_object,
  json_not_array,
  json_not_string,
  json_not_count,
  json_missing,
  json_too_large,
  json_processor_twice,
  json_hex,
  json_row_fields,
  json_leaf_twice,
  json_no_packages,
  json_key_twice,          // %s: the key
  json_too_many_packages,  // %s: the limit
  json_nul_byte,
  json_hex64,
  // The comparison's text (its JSON is the same in every language, in English words).
  compare_title,
  compare_section_same,
  compare_identity,
  compare_topology,
  compare_caches,
  compare_flags,
  compare_values,
  compare_registers,
  compare_only_a,
  compare_only_b,
  compare_bit_only_a,
  compare_bit_only_b,
  compare_same,
  compare_count,
  compare_verdict_same,
  compare_verdict_same_features,
  compare_verdict_b_offers_a,
  compare_verdict_a_offers_b,
  compare_verdict_neither,
  compare_place,           // %u, %s, %s: the package, a blank, the kind
  compare_places_apart,    // %s, %s: A's place and B's
  compare_vendor,
  compare_brand,
  compare_signature,
  compare_codename,
  compare_microarchitecture,
  compare_hypervisor,
  compare_x86_64_level,
  compare_microcode,
  compare_xcr0,
  compare_packages,
  compare_logical_processors,
  compare_cores,
  compare_threads,
  compare_kinds,
  compare_cache,           // %u, %s: the level, and the type
  compare_cache_unknown_type,
  compare_cache_data,
  compare_cache_instruction,
  compare_cache_unified,
  compare_cache_trace,
  compare_cache_size,      // %u: KB
  compare_cache_size_uops, // %u: thousands of micro-ops
  compare_cache_ways,      // %u: the ways
  compare_cache_ways_unknown,
  compare_cache_line,      // %u: bytes
  compare_cache_instances, // %u: how many
  // The files' writer.
  cannot_make_folder,      // %s, %s: the folder, and why
  cannot_encode,
  cannot_write_file,       // %s, %s: the file, and why
  // The dialogs' own texts: captions, labels, buttons, the copy menu and the feature view's columns.
  dialog_main_title,
  dialog_registers_button,
  dialog_features_button,
  dialog_exit_button,
  dialog_register_title,
  dialog_socket_label,
  dialog_close_button,
  dialog_feature_title,
  dialog_feature_socket,
  dialog_feature_kind,
  dialog_feature_filter,
  dialog_copy_selection,
  dialog_copy_all,
  feature_column_where,
  feature_column_name,
  feature_column_text,
  // The words for system errors, the writers' and the readers' on every host.
  error_no_space,
  error_quota,
  error_access_denied,
  error_read_only,
  error_folder_exists,
  error_file_missing,
  error_not_a_folder,
  error_name_too_long,
  error_io,
  error_file_exists,
  error_link_loop,
  error_too_many_open,
  error_too_big,
  error_no_memory,
  error_busy,
  error_other_file_system,
  error_stale,
  error_no_lock,
  error_no_device,
  error_system,
  error_unknown_system,
  error_missing_folder,
  error_in_use_by_other,
  error_write_protected,
  error_bad_name,
  error_other_drive,
  error_maybe_open_elsewhere,
  error_fifo_no_reader,
  error_other_users_link,
  error_socket,
  error_block_device,
  error_type_kept_changing,
};

struct CatalogueRow {
  Text id;
  const char* ja;
  const char* en;
};

// The whole catalogue, one row per Text in the order of the enumeration.
std::span<const CatalogueRow> catalogue();

// The run's two languages, chosen once before anything is said (both Japanese until then).
void set_languages(Lang shown, Lang files);
Lang shown_language();
Lang file_language();

const char* tr_in(Text id, Lang lang);
inline const char* tr(Text id) { return tr_in(id, shown_language()); }
inline const char* tr_file(Text id) { return tr_in(id, file_language()); }

// A text that takes values (C strings and numbers, as printf does), formatted in the shown language
// (trf) or the files' (trf_file).
std::string trf_in(Lang lang, Text id, ...);
template <class... Values>
std::string trf(Text id, Values... values) {
  return trf_in(shown_language(), id, values...);
}
template <class... Values>
std::string trf_file(Text id, Values... values) {
  return trf_in(file_language(), id, values...);
}

// The language a person reads by the POSIX locale variables (null when unset): the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; Japanese for a value beginning with "ja", for "C"
// and "POSIX" (with or without a codeset, "C.UTF-8") and for none, English for any other.
Lang language_of_locale(const char* lc_all, const char* lc_messages, const char* lang);
// "ja" or "en" as a Lang; false for any other word.
bool language_named(const std::string& name, Lang& lang);
