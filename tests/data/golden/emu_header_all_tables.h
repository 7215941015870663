/*
 * Rebuilds one captured processor as a CPU_PKG without executing CPUID. The constructor points the
 * table fields at static arrays, copies the thread ids into heap arrays and the brand into the
 * name buffer, and calls cache_set() at the end. The destructor releases the heap arrays only. The
 * brand macro is defined only if absent, so a unit that includes several such headers must
 * undefine it between them.
 */
#ifndef CPU_EMU
	#define CPU_EMU "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz"

#endif
struct CORE_I7_4770_3400MHZ_CPU : public CPU_PKG{ // Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz
	CORE_I7_4770_3400MHZ_CPU() : CPU_PKG(){
		DWORD n;
		// Both counts come before the allocations below, which are sized by threadMax. It must not
		// exceed the four entries of `a` and `x`, since the copy loops read that many.
		coreMax = 2;
		threadMax = 4;
		// Static, because the object keeps only a pointer to the rows after the constructor
		// returns. In this table the row index is the leaf number.
		static REG32 r[] = {
			{ 0x0000000d , 0x756e6547 , 0x6c65746e ,0x49656e69  }, // 0x00000000
			{ 0x000306c3 , 0x00000201 , 0x00000301 ,0x00000401  }, // 0x00000001
			{ 0x00000102 , 0x00000202 , 0x00000302 ,0x00000402  }, // 0x00000002
			{ 0x00000103 , 0x00000203 , 0x00000303 ,0x00000403  }, // 0x00000003
			{ 0x00000104 , 0x00000204 , 0x00000304 ,0x00000404  }, // 0x00000004
			{ 0x00000105 , 0x00000205 , 0x00000305 ,0x00000405  }, // 0x00000005
			{ 0x00000106 , 0x00000206 , 0x00000306 ,0x00000406  }, // 0x00000006
			{ 0x00000107 , 0x00000207 , 0x00000307 ,0x00000407  }, // 0x00000007
			{ 0x00000108 , 0x00000208 , 0x00000308 ,0x00000408  }, // 0x00000008
			{ 0x00000109 , 0x00000209 , 0x00000309 ,0x00000409  }, // 0x00000009
			{ 0x0000010a , 0x0000020a , 0x0000030a ,0x0000040a  }, // 0x0000000a
			{ 0x0000010b , 0x0000020b , 0x0000030b ,0x0000040b  }, // 0x0000000b
			{ 0x0000010c , 0x0000020c , 0x0000030c ,0x0000040c  }, // 0x0000000c
			{ 0x0000010d , 0x0000020d , 0x0000030d ,0x0000040d  }, // 0x0000000d
		};
		cpuid_tbl = r;
		// A count of rows, not the highest leaf: 14 rows give 14, while the last leaf is 13.
		cpuid_max = sizeof(r) / sizeof(REG32);

		static DWORD a[] = {
			0,1,2,3
		};

		static REG32 r2[] = {
			{ 0x76036301 , 0x00f0b5ff , 0x00000000 ,0x00c30000  }, // 0x00000000
		};
		cpuid2_tbl = r2;
		cpuid2_max = sizeof(r2) / sizeof(REG32);

		static REG32 r4[] = {
			{ 0x1c004121 , 0x01c0003f , 0x0000003f ,0x00000000  }, // 0x00000000
			{ 0x1c004122 , 0x01c0003f , 0x0000003f ,0x00000000  }, // 0x00000001
		};
		cpuid4_tbl = r4;
		cpuid4_max = sizeof(r4) / sizeof(REG32);

		static REG32 r7[] = {
			{ 0x00000000 , 0x000027ab , 0x00000000 ,0x9c000400  }, // 0x00000000
		};
		cpuid7_tbl = r7;
		cpuid7_max = sizeof(r7) / sizeof(REG32);

		static REG32 r11[] = {
			{ 0x00000001 , 0x00000002 , 0x00000100 ,0x00000000  }, // 0x00000000
			{ 0x00000004 , 0x00000004 , 0x00000201 ,0x00000000  }, // 0x00000001
		};
		cpuid11_tbl = r11;
		cpuid11_max = sizeof(r11) / sizeof(REG32);

		static DWORD x[] = { 0,1,2,3
		};
		// The ids are copied to the heap because the destructor applies delete[] to this pointer;
		// pointing it at the static `x` would break that.
		x2apic = new DWORD[threadMax];
		for (n = 0; n < threadMax; n++){
			x2apic[n] = x[n];
		}

		static REG32 r13[] = {
			{ 0x00000007 , 0x00000340 , 0x00000340 ,0x00000000  }, // 0x00000000
			{ 0x00000001 , 0x00000000 , 0x00000000 ,0x00000000  }, // 0x00000001
		};
		cpuid13_tbl = r13;
		cpuid13_max = sizeof(r13) / sizeof(REG32);
		// Row n answers leaf 80000000h + n, so the brand leaves 80000002h to 80000004h are rows 2
		// to 4.
		static REG32 r8[] = {
			{ 0x80000004 , 0x00000000 , 0x00000000 ,0x00000000  }, // 0x00000000
			{ 0x00000000 , 0x00000000 , 0x00000000 ,0x00000000  }, // 0x00000001
			{ 0x65746e49 , 0x2952286c , 0x726f4320 ,0x4d542865  }, // 0x00000002
			{ 0x37692029 , 0x3737342d , 0x50432030 ,0x20402055  }, // 0x00000003
			{ 0x30342e33 , 0x007a4847 , 0x00000000 ,0x00000000  }, // 0x00000004
		};
		cpuid80000000_tbl = r8;
		cpuid80000000_max = sizeof(r8) / sizeof(REG32);

		apic = new DWORD[threadMax];
		threadvec = new int[threadMax];
		corevec = new int[threadMax];
		for (n = 0; n < threadMax; n++){
			apic[n] = a[n];
		}
		// Three rows of four 32-bit registers are read as 48 consecutive bytes. This relies on the
		// register order within REG32 and on low-byte-first storage. cpunameA stays a pointer into
		// the static table, while `name` holds a copy.
		cpunameA = (char*)&r8[2];
		for (n = 0; n < 48; n++)
			name[n] = cpunameA[n];
		cache_set();
	}
	~CORE_I7_4770_3400MHZ_CPU(){
		delete []apic;
		delete []threadvec;
		delete []corevec;
		delete []x2apic;
	}
};

#ifndef CPU_EMU_MULTI
	// emu_check constructs its object through this alias. The corpus units define CPU_EMU_MULTI,
	// which leaves the alias out.
	typedef CORE_I7_4770_3400MHZ_CPU CPU_EMU_CLASS;
#endif
