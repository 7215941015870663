#include "base/catalogue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr CatalogueRow kCatalogue[] = {
    {Text::usage,
     "使い方: leafscope [--replay FILE] [--json FILE] [--encoding ENC] [--lang LANG] [--no-ui]\n"
     "        leafscope --replay LOG --side SIDE [--json FILE] [--encoding ENC] [--lang LANG] [--no-ui]\n"
     "        leafscope --compare A [B] [--brief] [--json FILE]\n"
     "        leafscope --baseline OUT A B ... [--encoding ENC]\n"
     "  --replay FILE  このマシンのプロセッサの代わりに記録を読み取る（cpuid -r、CPU 情報ツールの\n"
     "                 テキストダンプ、libcpuid の raw 形式、hwloc-gather-cpuid のフォルダー、x86info -r、\n"
     "                 VirtualBox の VBox.log、VMware の vmware.log。メールなどの引用や折り返しのままでもよい）。\n"
     "                 - は標準入力 (フォルダー以外の形式、ファイルと同じ大きさまで)\n"
     "  --side SIDE    ゲストとホストの 2 台を記録したログ (VBox.log、vmware.log) のどちらを読み取るか:\n"
     "                 guest (既定。ゲストに見せた CPUID) か host (ホストのプロセッサ)\n"
     "  --json FILE    読み取った内容を JSON (UTF-8) で FILE にも書き出す (- は標準出力)\n"
     "  --encoding ENC レポート、サマリー、エミュレーション用ヘッダーの文字コード: utf-8 (BOM なし、LF)、\n"
     "                 utf-16 (BOM 付き、CR LF)、cp932 (CR LF)。既定は Linux 版が utf-8、\n"
     "                 leafscope.exe が utf-16、leafscope-mbcs.exe が cp932 (JSON は常に UTF-8)\n"
     "  --lang LANG    表示と書き出すファイルの言語: ja (日本語)、en (英語)。指定がなければ、表示は\n"
     "                 LC_ALL、LC_MESSAGES、LANG で決まり、ファイルは日本語\n"
     "  --compare A [B] 記録 A と B (B がなければ、記録 A とこのマシン) の違いを表示する。A がゲストと\n"
     "                 ホストの 2 台を記録したログだけのときは、そのゲストとホストの違い\n"
     "  --brief        --compare の結論と機能フラグの違いだけを表示する\n"
     "  --baseline OUT A B ...\n"
     "                 すべての入力 (記録か、記録を入れたフォルダー) が満たすプロセッサを OUT.raw、\n"
     "                 OUT.json と cpuid/ のファイルに書き出す\n"
     "  --no-ui        ファイルを書き出したら、ダイアログを表示せずに終了する\n"
     "  -h, --help     この説明を表示する\n"
     "  --version      版数を表示する\n"
     "  --             これより後の引数はすべて記録とする (- で始まる名前も)\n"
     "終了コード:\n"
     "  読み取り  0 成功、1 ファイルか標準出力に書き込めないか記録を読み取れない、\n"
     "            2 使い方の誤り、3 ファイルは書き出したが読み取れないプロセッサがあった\n"
     "  --compare 0 同じ、1 違う、2 使い方の誤りか、読み取りや書き出しの失敗\n"
     "  --baseline 0 すべてを使えた、1 読み取れない記録を除いた、2 使い方の誤りか、基準を作れない\n"
     "  --help、--version 0 成功、1 標準出力に書き込めない\n"
     "For English, run leafscope --lang en --help, or set LANG=en_US.UTF-8.\n",
     "Usage: leafscope [--replay FILE] [--json FILE] [--encoding ENC] [--lang LANG] [--no-ui]\n"
     "       leafscope --replay LOG --side SIDE [--json FILE] [--encoding ENC] [--lang LANG] [--no-ui]\n"
     "       leafscope --compare A [B] [--brief] [--json FILE]\n"
     "       leafscope --baseline OUT A B ... [--encoding ENC]\n"
     "  --replay FILE   read a recording instead of this machine's processors (cpuid -r, the text\n"
     "                  dumps of CPU information tools, libcpuid's raw form, an hwloc-gather-cpuid\n"
     "                  folder, x86info -r, VirtualBox's VBox.log, VMware's vmware.log; quoted or\n"
     "                  wrapped as in a mail is fine); - reads standard input (any form but a folder,\n"
     "                  as large as a file)\n"
     "  --side SIDE     which machine of a log that records a guest and its host (VBox.log,\n"
     "                  vmware.log) to read: guest (the default; the CPUID the guest was shown) or\n"
     "                  host (the host's processor)\n"
     "  --json FILE     also write what was read as JSON (UTF-8) to FILE (- for standard output)\n"
     "  --encoding ENC  the encoding of the report, the summary and the emulation headers: utf-8\n"
     "                  (no BOM, LF), utf-16 (with BOM, CR LF) or cp932 (CR LF); by default utf-8\n"
     "                  on Linux, utf-16 for leafscope.exe, cp932 for leafscope-mbcs.exe (the JSON\n"
     "                  is always UTF-8)\n"
     "  --lang LANG     the language of the messages and the files: ja (Japanese) or en (English);\n"
     "                  without it, LC_ALL, LC_MESSAGES or LANG chooses the messages' language and\n"
     "                  the files are written in Japanese\n"
     "  --compare A [B] show what differs between recordings A and B (without B, between recording A\n"
     "                  and this machine; where A alone is a log of a guest and its host, between\n"
     "                  that guest and host)\n"
     "  --brief         with --compare, show only the verdict and the feature flags that differ\n"
     "  --baseline OUT A B ...\n"
     "                  write the processor that every input (a recording, or a folder of them)\n"
     "                  satisfies to OUT.raw, OUT.json and the files in cpuid/\n"
     "  --no-ui         exit once the files are written, without showing the result\n"
     "  -h, --help      show this help\n"
     "  --version       show the version\n"
     "  --              treat every argument after it as a recording, even one starting with -\n"
     "Exit status:\n"
     "  a run       0 success; 1 a file or standard output could not be written, or the recording\n"
     "              could not be read; 2 usage error; 3 the files were written, but a processor\n"
     "              could not be read\n"
     "  --compare   0 the same; 1 different; 2 usage error, or a read or write failure\n"
     "  --baseline  0 every input used; 1 unreadable recordings left out; 2 usage error, or no\n"
     "              baseline could be made\n"
     "  --help, --version  0 success; 1 standard output could not be written\n"},
    {Text::usage_hint, "詳しくは leafscope --help を実行してください", "Try 'leafscope --help' for more information."},
    {Text::unknown_argument, "不明な引数です: %s", "unrecognized argument: %s"},
    {Text::given_twice, "%s は一度だけ指定できます", "%s may be given only once"},
    {Text::not_together, "%s は %s と同時に指定できません", "%s cannot be used with %s"},
    {Text::compare_and_baseline, "--compare と --baseline は同時に指定できません",
     "--compare and --baseline cannot be used together"},
    {Text::replay_with_fleet,
     "--replay は --compare、--baseline と同時に指定できません (記録はそれぞれの引数に指定してください)",
     "--replay cannot be used with --compare or --baseline (give the recordings as their arguments)"},
    {Text::baseline_with_json, "--baseline は JSON を OUT.json に書き出すため、--json と同時に指定できません",
     "--baseline writes its JSON to OUT.json, so it cannot be used with --json"},
    {Text::compare_operands, "--compare には記録を一つか二つ指定してください", "--compare takes one or two recordings"},
    {Text::baseline_operands,
     "--baseline には書き出すファイル名の元 (OUT) と、記録か記録のフォルダーを一つ以上指定してください",
     "--baseline takes the name stem of the files to write (OUT) and one or more recordings or folders of "
     "recordings"},
    {Text::replay_needs_file, "--replay には記録ファイルを指定してください", "--replay needs a recording"},
    {Text::encoding_values, "--encoding には utf-8、utf-16、cp932 のいずれかを指定してください",
     "--encoding takes one of utf-8, utf-16, cp932"},
    {Text::json_needs_file, "--json には書き出すファイルを指定してください (- は標準出力)",
     "--json needs a file to write (- for standard output)"},
    {Text::lang_values, "--lang には ja か en を指定してください", "--lang takes ja or en"},
    {Text::side_values,
     "--side には guest か host を指定してください",
     "--side takes guest or host"},
    {Text::side_needs_replay,
     "--side は --replay で読み取るログ (VBox.log、vmware.log) にだけ指定できます",
     "--side applies only to a log read with --replay (VBox.log, vmware.log)"},
    {Text::side_one_machine,
     "--side はゲストとホストの 2 台を記録したログ (VBox.log、vmware.log) にだけ指定できます: %s",
     "--side applies only to a log that records a guest and its host (VBox.log, vmware.log): %s"},
    {Text::brief_needs_compare,
     "--brief は --compare と一緒に指定してください",
     "--brief applies only with --compare"},
    {Text::stdout_failure, "標準出力に書き込めません", "cannot write to standard output"},
    {Text::stdout_json_failure, "標準出力に JSON を書き込めません", "cannot write the JSON to standard output"},
    {Text::unreachable_processor, "プロセッサ %u に移動できないため、読み取りませんでした",
     "processor %u was not read: the program cannot run on it"},
    {Text::no_processor_read, "読み取れたプロセッサがありません", "no processor could be read"},
    {Text::json_on_own_file, "--json の書き出し先がこの実行の出力ファイルと同じです: %s",
     "--json would overwrite a file this run writes: %s"},
    {Text::output_on_input,
     "出力先がこの実行の入力です: %s (%s)",
     "an output of this run is its input: %s (%s)"},
    {Text::baseline_output_in_input,
     "--baseline の出力先が入力のフォルダー %s の中です: %s",
     "--baseline's output lies inside the input folder %s: %s"},
    {Text::out_of_memory, "メモリが足りないため、終了します", "out of memory; exiting"},
    {Text::unexpected_error, "予期しないエラーのため、終了します: %s", "unexpected error; exiting: %s"},
    {Text::standard_input, "標準入力", "standard input"},
    {Text::cannot_read_input, "記録を読み取れません: %s: 読み取りに失敗しました", "cannot read the recording: %s: read failed"},
    {Text::this_machine, "このマシン", "this machine"},
    {Text::folder_unfinished, "フォルダーを最後まで読み取れません: %s (%s)", "cannot read the whole folder: %s (%s)"},
    {Text::folder_unreadable, "フォルダーを読み取れません: %s (%s)", "cannot read the folder: %s (%s)"},
    {Text::folder_loop,
     "フォルダーのリンクが循環しています: %s (%s の中)",
     "a folder link loops: %s (inside %s)"},
    {Text::guest_of,
     "%s のゲスト",
     "the guest of %s"},
    {Text::host_of,
     "%s のホスト",
     "the host of %s"},
    {Text::fleet_progress, "記録を読み取り中: %llu 件 (使用 %llu、除外 %llu)",
     "reading recordings: %llu (used %llu, left out %llu)"},
    {Text::no_processor_in, "読み取れたプロセッサがありません: %s", "no processor could be read: %s"},
    {Text::no_baseline, "使える記録がないため、基準を作れません (%llu 件を除きました)",
     "no baseline: no recording could be used (%llu left out)"},
    {Text::baseline_made, "%llu 件の記録から基準を作りました", "baseline made from %llu recordings"},
    {Text::baseline_left_out, " (読み取れない %llu 件を除きました)", " (%llu unreadable left out)"},
    {Text::baseline_closest,
     "基準のファミリー/モデル/ステッピングは、機能が基準に最も近い %s のものです\n",
     "the baseline's family, model and stepping are those of %s, the closest in features\n"},
    {Text::baseline_forms_left_out,
     "ゲストに与えられないため、ハイパーバイザーの形式から外した機能:",
     "features left out of the hypervisors' forms, which cannot give them to a guest:"},
    {Text::baseline_duplicates,
     "同じ記録が重なった %llu 件は一度だけ数えました\n",
     "%llu duplicate recordings counted once\n"},
    {Text::baseline_skipped,
     "フォルダーの中の記録ではないファイル %llu 件を読み飛ばしました\n",
     "%llu files in the folders that are not recordings skipped\n"},
    {Text::baseline_unrecorded,
     "XSAVE の状態コンポーネント %u は %s に 0Dh の行が記録されていません%s\n",
     "XSAVE state component %u has no leaf 0Dh row recorded in %s%s\n"},
    {Text::baseline_unrecorded_left_out,
     " (どの記録にもないため、基準から外しました)",
     " (left out of the baseline, since no recording has it)"},
    {Text::baseline_out_stem,
     "--baseline の OUT はファイル名の元を指定してください (フォルダーや - は指定できません): %s",
     "--baseline's OUT must be a file name stem (not a folder or -): %s"},
    {Text::baseline_vendors_differ,
     "ベンダーの異なる記録からは基準を作れません: %s (%s) と %s (%s)",
     "no baseline can be made from recordings of different vendors: %s (%s) and %s (%s)"},
    {Text::baseline_component_differs,
     "XSAVE の状態コンポーネント %u の大きさか位置が記録によって異なるため、基準を作れません: %s (%u バイト、位置 %u) と %s (%u バイト、位置 %u)",
     "no baseline can be made: XSAVE state component %u differs in size or offset between recordings: %s (%u bytes at %u) and %s (%u bytes at %u)"},
    {Text::label_name, "名称", "Name"},
    {Text::label_cores, "コア数", "Cores"},
    {Text::label_threads, "スレッド数", "Threads"},
    {Text::label_l1_instruction, "L1命令キャッシュ", "L1 instruction cache"},
    {Text::label_l1_data, "L1データキャッシュ", "L1 data cache"},
    {Text::label_l2, "L2キャッシュ", "L2 cache"},
    {Text::label_l3, "L3キャッシュ", "L3 cache"},
    {Text::label_extensions, "拡張", "Extensions"},
    {Text::label_identity, "識別", "Identity"},
    {Text::label_virtual_machine, "仮想マシン", "Virtual machine"},
    {Text::identity_microcode,
     " / マイクロコード 0x%.8x",
     " / microcode 0x%.8x"},
    {Text::unknown, "不明", "unknown"},
    {Text::none, "なし", "none"},
    {Text::socket, "ソケット%i", "Socket %i"},
    {Text::trace_cache_cell, "Trace Cache %dkμOPs %dway * %d個", "Trace cache %dK µops, %d-way, %d instances"},
    {Text::cache_cell_unshared, "%dkByte %sway ラインサイズ%dByte", "%d KB, %s-way, %d-byte lines"},
    {Text::cache_cell, "%dkByte * %d個 %sway ラインサイズ%dByte", "%d KB x %d, %s-way, %d-byte lines"},
    {Text::core_kinds_title, "コアの種類", "Core types"},
    {Text::kind_performance, "P=パフォーマンスコア", "P=Performance-core"},
    {Text::kind_efficient, "E=高効率コア", "E=Efficient-core"},
    {Text::kind_low_power, "LP=低消費電力の高効率コア", "LP=Low Power Efficient-core"},
    {Text::column_ecx_or_count, "ECX or 回数", "ECX or count"},
    {Text::column_eax_in, "EAX (入力)", "EAX (in)"},
    {Text::column_eax_out, "EAX (出力)", "EAX (out)"},
    {Text::leaf2_execution, "%d回目", "call %d"},
    {Text::report_registers, "    レジスタ\n", "    Registers\n"},
    {Text::report_configuration, "現システムのCPU構成\n", "CPU configuration of this system\n"},
    {Text::report_package_brand, "  パッケージ%d\t%s\n", "  Package %d\t%s\n"},
    {Text::report_cpuid_output, "CPUID命令の出力結果\n", "Output of the CPUID instruction\n"},
    {Text::analysis_kind_features, "    機能ビット (%s)\n", "    Feature bits (%s)\n"},
    {Text::analysis_topology, "    CPUトポロジー\n", "    CPU topology\n"},
    {Text::analysis_topology_columns_kinds, "\t論理CPU コア スレッド(Windows割り付け) 種類\n", "\tLogical CPU Core Thread(Windows numbering) Type\n"},
    {Text::analysis_topology_columns, "\t論理CPU コア スレッド(Windows割り付け)\n", "\tLogical CPU Core Thread(Windows numbering)\n"},
    {Text::analysis_core_kinds, "\tコアの種類\t%s\n", "\tCore types\t%s\n"},
    {Text::analysis_kind_counts, "\t  %s\tCore\t%d 個\tThread\t%d 個\n", "\t  %s\tCore\t%d\tThread\t%d\n"},
    {Text::analysis_read_on, "\tレジスタ値\t論理CPU %d (%s) で読み取り\n", "\tRegisters\tread on logical CPU %d (%s)\n"},
    {Text::analysis_codename, "\tコードネーム\t%s\n", "\tCodename\t%s\n"},
    {Text::analysis_microarchitecture, "\tマイクロアーキテクチャ\t%s\n", "\tMicroarchitecture\t%s\n"},
    {Text::analysis_kind_microarchitecture, "\tマイクロアーキテクチャ (%s)\t%s\n", "\tMicroarchitecture (%s)\t%s\n"},
    {Text::analysis_level, "\tx86-64レベル\t%s\n", "\tx86-64 level\t%s\n"},
    {Text::analysis_usable_level,
     "	x86-64レベル (OS で使用可)	%s\n",
     "	x86-64 level (usable under this OS)	%s\n"},
    {Text::analysis_microcode,
     "	マイクロコード	0x%.8x\n",
     "	Microcode	0x%.8x\n"},
    {Text::analysis_os_off,
     "			OS が状態を有効にしていないため使えません (XCR0)\n",
     "			unusable: the OS does not enable its state (XCR0)\n"},
    {Text::analysis_tlbs, "    TLB構成\n", "    TLBs\n"},
    {Text::analysis_kind_tlbs, "    TLB構成 (%s)\n", "    TLBs (%s)\n"},
    {Text::analysis_caches, "    キャッシュ構成\n", "    Caches\n"},
    {Text::analysis_kind_caches, "    キャッシュ構成 (%s)\n", "    Caches (%s)\n"},
    {Text::analysis_brand_index, "\tブランドindex\t0x%.2x\n", "\tBrand index\t0x%.2x\n"},
    {Text::analysis_line_size, "\tラインサイズ %d\n", "\tCLFLUSH line size %d\n"},
    {Text::analysis_logical_processors, "\t論理プロセッサ\t%d\n", "\tLogical processors\t%d\n"},
    {Text::analysis_leaf2_execution, "\t%d回目\t", "\tCall %d\t"},
    {Text::analysis_pmu_version, "\t\tリビジョン %d\n", "\t\tVersion ID %d\n"},
    {Text::analysis_pmu_counters, "\t\t1論理プロセッサーに対するPeMoカウンター数 %d\n", "\t\tGeneral-purpose performance counters per logical processor %d\n"},
    {Text::analysis_pmu_width, "\t\tPeMoカウンターのビット幅 %d\n", "\t\tBit width of the general-purpose counters %d\n"},
    {Text::analysis_pmu_vector, "\t\tEBXビットベクター長 %d\n", "\t\tLength of the EBX bit vector %d\n"},
    {Text::analysis_pmu_fixed, "\t\t固定機能PeMoカウンターの数 %d\n", "\t\tFixed-function performance counters %d\n"},
    {Text::analysis_pmu_fixed_width, "\t\t固定機能PeMoカウンターのビット幅 %d\n", "\t\tBit width of the fixed-function counters %d\n"},
    {Text::analysis_shift, "\t\tシフト長%d\n", "\t\tx2APIC ID shift %d\n"},
    {Text::analysis_virtual_size, "\t\t仮想アドレスサイズ %dbit\n", "\t\tVirtual address size %d bits\n"},
    {Text::analysis_physical_size, "\t\t物理アドレスサイズ %dbit\n", "\t\tPhysical address size %d bits\n"},
    {Text::analysis_no_hypervisor_leaves, "\t\tハイパーバイザーのリーフなし (リーフ1 ECX ビット31 のみ)\n", "\t\tNo hypervisor leaves (leaf 1 ECX bit 31 alone)\n"},
    {Text::analysis_hypervisor, "\t\tハイパーバイザー %s\n", "\t\tHypervisor %s\n"},
    {Text::analysis_highest_leaf, "\t\t最大リーフ 0x%.8x\n", "\t\tHighest leaf 0x%.8x\n"},
    {Text::analysis_package, "  パッケージ %d\n", "  Package %d\n"},
    {Text::analysis_details, "    詳細\n", "    Details\n"},
    {Text::analysis_counts, "\tCore\t%d 個\n\tThread\t%d 個\n", "\tCore\t%d\n\tThread\t%d\n"},
    {Text::analysis_title, "CPUID命令の出力の解析結果\n", "Analysis of the output of the CPUID instruction\n"},
    {Text::summary_heading,
     "name,コア,スレッド,L1命令,L1Data,L2,L3,ファミリー,モデル,ステッピング,拡張ファミリー,拡張モデル,拡張機能\n",
     "name,cores,threads,L1 instruction,L1 data,L2,L3,family,model,stepping,extended family,extended model,"
     "features\n"},
    {Text::summary_trace_cache, "Trace Cache %dkμOPs %dway*%d個", "Trace cache %dK µops %d-way x%d"},
    {Text::summary_cache_unshared, "%dkByte %sway", "%d KB %s-way"},
    {Text::summary_cache, "%dkByte*%d個 %sway", "%d KB x%d %s-way"},
    {Text::reader_cannot_read, "記録を読み取れません: %s:%ld: %s", "cannot read the recording: %s:%ld: %s"},
    {Text::reader_cannot_read_file, "記録を読み取れません: %s: %s", "cannot read the recording: %s: %s"},
    {Text::reader_empty_name, "記録を読み取れません: ファイル名が空です", "cannot read the recording: the file name is empty"},
    {Text::reader_cannot_open, "記録を開けません: %s: %s", "cannot open the recording: %s: %s"},
    {Text::reader_not_regular,
     "記録を開けません: %s: %s（記録は通常のファイルで渡してください）",
     "cannot open the recording: %s: %s (give the recording as a regular file)"},
    {Text::reader_no_such_file, "ファイルがありません", "no such file"},
    {Text::reader_link_loop, "シンボリックリンクが循環しています", "too many levels of symbolic links"},
    {Text::reader_access_denied, "アクセスが拒否されました", "permission denied"},
    {Text::reader_name_too_long, "名前が長すぎます", "file name too long"},
    {Text::reader_is_directory, "ディレクトリです", "is a directory"},
    {Text::reader_io_error, "入出力エラーです", "input/output error"},
    {Text::reader_is_fifo, "名前付きパイプです", "is a named pipe"},
    {Text::reader_is_device, "デバイスです", "is a device"},
    {Text::reader_is_socket, "ソケットです", "is a socket"},
    {Text::reader_not_regular_file, "通常のファイルではありません", "is not a regular file"},
    {Text::reader_not_cpuid_r, "cpuid -r 形式の記録として読めない行です", "not a line of a cpuid -r recording"},
    {Text::reader_not_libcpuid, "libcpuid の raw 形式の記録として読めない行です", "not a line of a libcpuid raw recording"},
    {Text::reader_not_hwloc, "hwloc-gather-cpuid の記録として読めない行です", "not a line of an hwloc-gather-cpuid recording"},
    {Text::reader_too_large, "記録が大きすぎます（%zu MiB まで）", "the recording is too large (at most %zu MiB)"},
    {Text::reader_utf16,
     "UTF-16 で書かれています（UTF-8 か ASCII のテキストにしてください）",
     "written in UTF-16 (convert it to UTF-8 or ASCII text)"},
    {Text::reader_line_too_long, "行が長すぎます（%zu バイトまで）", "line too long (at most %zu bytes)"},
    {Text::reader_not_text, "テキストではないバイト %s があります", "a byte that is not text: %s"},
    {Text::reader_heading_twice,
     "プロセッサ %ld の見出しが 2 度目です（最初は %ld 行目）",
     "a second heading for processor %ld (the first at line %ld)"},
    {Text::reader_heading_without_rows,
     "プロセッサ %ld の見出しの後にレジスタの行がありません",
     "no register rows after the heading of processor %ld"},
    {Text::reader_unnumbered_heading_without_rows,
     "プロセッサ の見出しの後にレジスタの行がありません",
     "no register rows after the processor heading"},
    {Text::reader_leaf_twice,
     "リーフ 0x%X サブリーフ 0x%X が同じプロセッサに違う値で 2 度あります（最初は %ld 行目）",
     "leaf 0x%X sub-leaf 0x%X appears twice for one processor with different values (the first at line %ld)"},
    {Text::reader_not_processor_number,
     "プロセッサ番号が 0 から %zu までの 10 進数ではありません",
     "the processor number is not a decimal number from 0 to %zu"},
    {Text::reader_too_many_processors, "プロセッサが多すぎます（%s 個まで）", "too many processors (at most %s)"},
    {Text::reader_empty, "記録が空です", "the recording is empty"},
    {Text::reader_unknown_form,
     "記録の形式が分かりません（cpuid -r、CPU 情報ツールのテキストダンプ、libcpuid の raw 形式、"
     "hwloc-gather-cpuid、x86info -r、VirtualBox か VMware のログのどれでもありません）",
     "unknown recording form (not cpuid -r, the text dump of a CPU information tool, libcpuid\'s raw form, "
     "hwloc-gather-cpuid, x86info -r, or a VirtualBox or VMware log)"},
    {Text::reader_no_processors, "プロセッサの記録がありません", "no processor in the recording"},
    {Text::reader_not_pu_name,
     "hwloc-gather-cpuid のプロセッサのファイル名ではありません（pu の後は 0 から %zu までの、0 で始まらない 10 進数です）",
     "not the name of an hwloc-gather-cpuid processor file (pu and a decimal number from 0 to %zu without leading zeros)"},
    {Text::reader_folder_without_pu,
     "記録を読み取れません: %s: ディレクトリです（hwloc-gather-cpuid のフォルダーなら pu0、pu1、… のファイルがありますが、このディレクトリにも、その中の cpuid にもありません）",
     "cannot read the recording: %s: a directory (an hwloc-gather-cpuid folder holds the files pu0, pu1, …, but neither this directory nor its cpuid folder has any)"},
    {Text::reader_no_rows, "レジスタの行がありません", "no register rows"},
    {Text::cpuid_r_not_heading, "「CPU n:」の形ではありません", "not of the form \"CPU n:\""},
    {Text::cpuid_r_after_colon, "「CPU n:」のコロンの後に空白以外の文字があります", "text after the colon of \"CPU n:\""},
    {Text::cpuid_r_row_before_heading, "最初の「CPU n:」より前にレジスタの行があります", "a register row before the first \"CPU n:\""},
    {Text::cpuid_r_no_leaf, "リーフ（0x00000000 の形）がありません", "no leaf (of the form 0x00000000)"},
    {Text::cpuid_r_no_sub, "サブリーフ（0x00 の形）がありません", "no sub-leaf (of the form 0x00)"},
    {Text::cpuid_r_no_colon, "サブリーフの後に「:」がありません", "no \":\" after the sub-leaf"},
    {Text::cpuid_r_row_shape,
     "「eax=0x… ebx=0x… ecx=0x… edx=0x…」の形ではありません",
     "not of the form \"eax=0x… ebx=0x… ecx=0x… edx=0x…\""},
    {Text::cpuid_r_after_edx, "edx の後に余分な文字があります", "extra text after edx"},
    {Text::hwloc_not_x86, "x86 の記録ではありません", "not a recording of an x86 processor"},
    {Text::hwloc_row_shape,
     "「マスク EAX EBX ECX EDX => EAX EBX ECX EDX」（16 進数）の形ではありません",
     "not of the form \"MASK EAX EBX ECX EDX => EAX EBX ECX EDX\" (hexadecimal)"},
    {Text::hwloc_mask,
     "マスクが 1 から F までの、EAX（1）を含む値ではありません",
     "the mask is not a value from 1 to F that includes EAX (1)"},
    {Text::libcpuid_heading, "ブロックの見出しが読めません", "unreadable block heading"},
    {Text::libcpuid_heading_after_headless, "見出しのない行の後にブロックの見出しがあります", "a block heading after rows without one"},
    {Text::libcpuid_stray_line, "libcpuid の raw 形式にない行です: %s", "not a line of libcpuid\'s raw form: %s"},
    {Text::libcpuid_index, "添字が 0 から %s までの数ではありません", "the index is not a number from 0 to %s"},
    {Text::libcpuid_entry_shape, "「名前[添字]=」の形ではありません", "not of the form \"name[index]=\""},
    {Text::libcpuid_registers, "4 つのレジスタ（16 進数）が揃っていません", "not four registers (hexadecimal)"},
    {Text::libcpuid_after_registers, "4 つのレジスタの後に余分な文字があります", "extra text after the four registers"},
    {Text::libcpuid_entry_twice,
     "%s[%s] が同じプロセッサに 2 度あります（最初は %s 行目）",
     "%s[%s] appears twice for one processor (the first at line %s)"},
    {Text::libcpuid_entry_missing, "%s[%s] がありません（記録が途中で切れています）", "%s[%s] is missing (the recording is cut short)"},
    {Text::libcpuid_count_differs,
     "%s の数が最初のプロセッサと違います（記録が途中で切れています）",
     "the count of %s differs from the first processor\'s (the recording is cut short)"},
    {Text::text_dump_heading_after_headless,
     "見出しのないレジスタの行の後にブロックの見出しがあります",
     "a block heading after register rows without one"},
    {Text::text_dump_row_outside,
     "CPUID の行がプロセッサのブロックの外（%s 行目からの節）にあります",
     "a CPUID row outside the processor blocks (in the section from line %s)"},
    {Text::text_dump_row_shape,
     "CPUID の行が途中で切れているか、「CPUID 00000000: 00000000-00000000-00000000-00000000」の形ではありません",
     "a CPUID row cut short, or not of the form \"CPUID 00000000: 00000000-00000000-00000000-00000000\""},
    {Text::text_dump_sub_mark, "サブリーフの印「[SL nn]」が読めません", "unreadable sub-leaf mark \"[SL nn]\""},
    {Text::text_dump_state_component,
     "リーフ 0Dh のこの行がどの状態成分のものか決められません（サブリーフ 0 の示す成分より行が多い）",
     "cannot tell which state component this row of leaf 0Dh is for (more rows than sub-leaf 0 lists components)"},
    {Text::virtualbox_row_shape,
     "VirtualBox の CPUID の行が途中で切れているか、「Gst: 00000000/0000  00000000 00000000 00000000 00000000」の形ではありません",
     "a VirtualBox CPUID row cut short, or not of the form \"Gst: 00000000/0000  00000000 00000000 00000000 00000000\""},
    {Text::virtualbox_host_without_guest,
     "ホストの「Hst:」の行の上に、同じリーフのゲストの「Gst:」の行がありません",
     "a host's \"Hst:\" row without the guest's \"Gst:\" row of the same leaf above it"},
    {Text::vmware_row_shape,
     "VMware の CPUID の行が途中で切れているか、「level 00000000, 0: 0x00000000 0x00000000 0x00000000 0x00000000」の形ではありません",
     "a VMware CPUID row cut short, or not of the form \"level 00000000, 0: 0x00000000 0x00000000 0x00000000 0x00000000\""},
    {Text::x86info_row_shape,
     "x86info の行が途中で切れているか、「eax in: 0x00000000, eax = 00000000 ebx = 00000000 ecx = 00000000 edx = 00000000」の形ではありません",
     "an x86info row cut short, or not of the form \"eax in: 0x00000000, eax = 00000000 ebx = 00000000 ecx = 00000000 edx = 00000000\""},
    {Text::side_not_two_machines,
     "ゲストとホストの 2 台を記録したログではありません: %s",
     "not a log that records a guest and its host: %s"},
    {Text::log_no_guest,
     "ゲストに見せた CPUID の記録がありません（ホストの記録だけのログです）",
     "no record of the CPUID the guest was shown (the log records the host alone)"},
    {Text::log_no_host,
     "ホストの CPUID の記録がありません（ゲストの記録だけのログです）",
     "no record of the host's CPUID (the log records the guest alone)"},
    {Text::json_unreadable, "JSON として読めません（%s）", "not readable as JSON (%s)"},
    {Text::json_format, "leafscope/1 の JSON ではありません", "not a leafscope/1 JSON"},
    {Text::json_no_processors, "プロセッサの記録がありません", "no processor in the recording"},
    {Text::json_no_rows, "プロセッサのレジスタの行がありません", "no register rows for the processor"},
    {Text::json_package_without_processors,
     "このパッケージのプロセッサが processors にありません",
     "this package\'s processors are not in processors"},
    {Text::json_kind_without_processors, "プロセッサがありません", "no processors"},
    {Text::json_not_in_package, "このパッケージのプロセッサではありません", "not a processor of this package"},
    {Text::json_too_deep, "入れ子が深すぎます（%s 段まで）", "nested too deeply (at most %s levels)"},
    {Text::json_not_object, "オブジェクトではありません", "not an object"},
    {Text::json_not_array, "配列ではありません", "not an array"},
    {Text::json_not_string, "文字列ではありません", "not a string"},
    {Text::json_not_count, "0 以上の整数ではありません", "not an integer of 0 or more"},
    {Text::json_missing, "\"%s\" がありません", "no \"%s\""},
    {Text::json_too_large, "大きすぎます（%s まで）", "too large (at most %s)"},
    {Text::json_processor_twice, "プロセッサ %s が 2 度目です（最初は %s）", "processor %s a second time (the first at %s)"},
    {Text::json_hex, "\"0x\" と 16 進 8 桁ではありません", "not \"0x\" and 8 hexadecimal digits"},
    {Text::json_row_fields,
     "leaf、subleaf、eax、ebx、ecx、edx の 6 つだけではありません",
     "not exactly the six of leaf, subleaf, eax, ebx, ecx, edx"},
    {Text::json_leaf_twice,
     "リーフ 0x%X サブリーフ 0x%X がプロセッサ %u に違う値で 2 度あります（最初は %s）",
     "leaf 0x%X sub-leaf 0x%X appears twice for processor %u with different values (the first at %s)"},
    {Text::json_no_packages,
     "パッケージの記録がありません",
     "no package in the recording"},
    {Text::json_key_twice,
     "キー \"%s\" が 2 度あります",
     "the key \"%s\" appears twice"},
    {Text::json_too_many_packages,
     "パッケージと種類は %s 個までです",
     "at most %s packages and kinds"},
    {Text::json_nul_byte,
     "NUL バイトがあります",
     "a NUL byte"},
    {Text::json_hex64,
     "\"0x\" と 16 進 16 桁ではありません",
     "not \"0x\" and 16 hexadecimal digits"},
    {Text::compare_title, "比較\n  A: %s\n  B: %s\n", "Comparison\n  A: %s\n  B: %s\n"},
    {Text::compare_section_same, "  違いはありません\n", "  no differences\n"},
    {Text::compare_identity, "識別", "Identity"},
    {Text::compare_topology, "トポロジー", "Topology"},
    {Text::compare_caches, "キャッシュ", "Caches"},
    {Text::compare_flags, "機能フラグ", "Feature flags"},
    {Text::compare_values, "値のフィールド", "Value fields"},
    {Text::compare_registers, "レジスタ", "Registers"},
    {Text::compare_only_a, "    A のみ: %s\n", "    only in A: %s\n"},
    {Text::compare_only_b, "    B のみ: %s\n", "    only in B: %s\n"},
    {Text::compare_bit_only_a, "A のみ", "only in A"},
    {Text::compare_bit_only_b, "B のみ", "only in B"},
    {Text::compare_same, "\n違いはありません\n", "\nNo differences\n"},
    {Text::compare_count, "\n違いは %s 件です\n", "\nDifferences: %s\n"},
    {Text::compare_verdict_same,
     "A と B は同じです",
     "A and B are the same"},
    {Text::compare_verdict_same_features,
     "A と B の機能フラグは同じです (ほかに違いがあります)",
     "A and B have the same feature flags (other things differ)"},
    {Text::compare_verdict_b_offers_a,
     "B は A の機能をすべて備えています",
     "B offers every feature of A"},
    {Text::compare_verdict_a_offers_b,
     "A は B の機能をすべて備えています",
     "A offers every feature of B"},
    {Text::compare_verdict_neither,
     "A と B のどちらも、相手の機能をすべては備えていません",
     "neither A nor B offers every feature of the other"},
    {Text::compare_place,
     "パッケージ %u%s%s",
     "package %u%s%s"},
    {Text::compare_places_apart,
     "A %s と B %s",
     "%s in A and %s in B"},
    {Text::compare_vendor, "ベンダー", "Vendor"},
    {Text::compare_brand, "名称", "Name"},
    {Text::compare_signature, "ファミリー/モデル/ステッピング", "Family/model/stepping"},
    {Text::compare_codename, "コードネーム", "Codename"},
    {Text::compare_microarchitecture, "マイクロアーキテクチャ", "Microarchitecture"},
    {Text::compare_hypervisor, "ハイパーバイザー", "Hypervisor"},
    {Text::compare_x86_64_level, "x86-64 レベル", "x86-64 level"},
    {Text::compare_microcode, "マイクロコード", "Microcode"},
    {Text::compare_xcr0, "XCR0", "XCR0"},
    {Text::compare_packages, "パッケージ数", "Packages"},
    {Text::compare_logical_processors, "論理プロセッサー数", "Logical processors"},
    {Text::compare_cores, "コア数 (パッケージ 0)", "Cores (package 0)"},
    {Text::compare_threads, "スレッド数 (パッケージ 0)", "Threads (package 0)"},
    {Text::compare_kinds, "コアの種類", "Core kinds"},
    {Text::compare_cache, "L%u %s", "L%u %s"},
    {Text::compare_cache_unknown_type, "?", "of unknown type"},
    {Text::compare_cache_data, "データ", "data"},
    {Text::compare_cache_instruction, "命令", "instruction"},
    {Text::compare_cache_unified, "統合", "unified"},
    {Text::compare_cache_trace, "トレース", "trace"},
    {Text::compare_cache_size, "%ukByte", "%u KB"},
    {Text::compare_cache_size_uops, "%ukμOPs", "%uK µops"},
    {Text::compare_cache_ways, " %uway", ", %u-way"},
    {Text::compare_cache_ways_unknown, " ?way", ", ?-way"},
    {Text::compare_cache_line, " ラインサイズ%uByte", ", %u-byte lines"},
    {Text::compare_cache_instances, " * %u個", ", instances: %u"},
    {Text::cannot_make_folder, "ディレクトリを作成できません: %s (%s)", "cannot create the directory: %s (%s)"},
    {Text::cannot_encode, "文字コードを変換できません", "the text cannot be encoded"},
    {Text::cannot_write_file, "ファイルを書き込めません: %s (%s)", "cannot write the file: %s (%s)"},
    // The dialogs' own texts.
    {Text::dialog_main_title, "Leafscope", "Leafscope"},
    {Text::dialog_registers_button, "CPUID値表示(&R)", "CPUID &Registers"},
    {Text::dialog_features_button, "機能一覧(&F)", "&Features"},
    {Text::dialog_exit_button, "終了(&X)", "E&xit"},
    {Text::dialog_register_title, "CPUID実行結果", "CPUID Results"},
    {Text::dialog_socket_label, "ソケット", "Socket"},
    {Text::dialog_close_button, "閉じる(&C)", "&Close"},
    {Text::dialog_feature_title, "機能一覧", "Features"},
    {Text::dialog_feature_socket, "ソケット(&S)", "&Socket"},
    {Text::dialog_feature_kind, "コアの種類(&K)", "Core &type"},
    {Text::dialog_feature_filter, "絞り込み(&F)", "&Filter"},
    {Text::dialog_copy_selection, "コピー(&C)\tCtrl+C", "&Copy\tCtrl+C"},
    {Text::dialog_copy_all, "すべてコピー(&A)", "Copy &All"},
    {Text::feature_column_where, "場所", "Location"},
    {Text::feature_column_name, "名前", "Name"},
    {Text::feature_column_text, "説明", "Description"},
    {Text::error_no_space, "空き容量がありません", "no space left on the device"},
    {Text::error_quota, "容量の上限に達しました", "the disk quota is exceeded"},
    {Text::error_access_denied, "アクセスが拒否されました", "permission denied"},
    {Text::error_read_only, "読み取り専用のファイルシステムです", "a read-only file system"},
    {Text::error_folder_exists, "同じ名前のディレクトリがあります", "a directory of that name exists"},
    {Text::error_file_missing, "ファイルがありません", "no such file"},
    {Text::error_not_a_folder, "パスの途中がディレクトリではありません", "a part of the path is not a directory"},
    {Text::error_name_too_long, "名前が長すぎます", "the name is too long"},
    {Text::error_io, "入出力エラーです", "an input/output error"},
    {Text::error_file_exists, "同じ名前のファイルがあります", "a file of that name exists"},
    {Text::error_link_loop, "シンボリックリンクが循環しています", "symbolic links loop"},
    {Text::error_too_many_open, "開いているファイルが多すぎます", "too many open files"},
    {Text::error_too_big, "ファイルが大きすぎます", "the file is too large"},
    {Text::error_no_memory, "メモリが足りません", "not enough memory"},
    {Text::error_busy, "使用中です", "in use"},
    {Text::error_other_file_system, "別のファイルシステムには移動できません", "cannot move to another file system"},
    {Text::error_stale, "ファイルシステム上のファイルが無効になりました", "the file on the file system became stale"},
    {Text::error_no_lock, "ロックを取得できません", "no lock could be taken"},
    {Text::error_no_device, "読み手のいない名前付きパイプか、ないデバイスです", "a named pipe without a reader, or no such device"},
    {Text::error_system, "システムのエラーです (%s)", "a system error (%s)"},
    {Text::error_unknown_system, "不明なシステムのエラーです (%s)", "an unknown system error (%s)"},
    {Text::error_missing_folder, "ディレクトリがありません", "no such directory"},
    {Text::error_in_use_by_other, "ほかのプログラムが使用中です", "another program is using it"},
    {Text::error_write_protected, "書き込み禁止です", "write-protected"},
    {Text::error_bad_name, "名前に使えない文字があります", "the name holds a character that names cannot"},
    {Text::error_other_drive, "別のドライブには移動できません", "cannot move to another drive"},
    {Text::error_maybe_open_elsewhere, " (ほかのプログラムが開いている可能性があります)", " (another program may have it open)"},
    {Text::error_fifo_no_reader, "読み手のいない名前付きパイプです", "a named pipe without a reader"},
    {Text::error_other_users_link, "ほかの利用者のシンボリックリンクには従いません", "another user's symbolic link is not followed"},
    {Text::error_socket, "ソケットには書き込めません", "a socket cannot be written"},
    {Text::error_block_device, "ブロックデバイスには書き込めません", "a block device cannot be written"},
    {Text::error_type_kept_changing, "書き込む間に種類が変わり続けました", "its type kept changing while it was written"},
};

constexpr bool in_order() {
  for (std::size_t i = 0; i < std::size(kCatalogue); ++i)
    if (static_cast<std::size_t>(kCatalogue[i].id) != i) return false;
  return true;
}
static_assert(in_order(), "the catalogue holds one row per Text, in the order of the enumeration");

Lang g_shown = Lang::ja;
Lang g_files = Lang::ja;

}  // namespace

std::span<const CatalogueRow> catalogue() { return kCatalogue; }

void set_languages(Lang shown, Lang files) {
  g_shown = shown;
  g_files = files;
}
Lang shown_language() { return g_shown; }
Lang file_language() { return g_files; }

const char* tr_in(Text id, Lang lang) {
  const CatalogueRow& row = kCatalogue[static_cast<std::size_t>(id)];
  return lang == Lang::en ? row.en : row.ja;
}

std::string trf_in(Lang lang, Text id, ...) {
  // The format is the catalogue's own, and the catalogue test holds both forms to the same directives.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const char* format = tr_in(id, lang);
  va_list args, again;
  va_start(args, id);
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
#pragma GCC diagnostic pop
  va_end(again);
  va_end(args);
  return out;
}

Lang language_of_locale(const char* lc_all, const char* lc_messages, const char* lang) {
  const char* value = nullptr;
  for (const char* v : {lc_all, lc_messages, lang})
    if (v != nullptr && *v != '\0') {
      value = v;
      break;
    }
  if (value == nullptr) return Lang::ja;
  const auto is = [&](const char* name) {
    const std::size_t n = std::strlen(name);
    return std::strncmp(value, name, n) == 0 && (value[n] == '\0' || value[n] == '.' || value[n] == '@');
  };
  if (std::strncmp(value, "ja", 2) == 0 || is("C") || is("POSIX")) return Lang::ja;
  return Lang::en;
}

bool language_named(const std::string& name, Lang& lang) {
  if (name == "ja") lang = Lang::ja;
  else if (name == "en") lang = Lang::en;
  else return false;
  return true;
}
