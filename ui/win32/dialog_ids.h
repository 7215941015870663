// Control ids shared by the dialog templates and the dialog code; plain defines, so the resource
// compiler reads them too.
#pragma once

#define IDC_TOPOLOGY 100
#define IDC_SUMMARY_LIST 110
#define IDC_REGISTER_LIST 200
#define IDC_SOCKET_LIST 240
#define IDC_KIND_LABEL 250  // made by the register dialog on a machine with several kinds of core
#define IDC_KIND_LIST 251
#define IDC_FEATURE_LIST 300
#define IDC_FEATURE_FILTER 310
#define IDC_FEATURE_SOCKET 320
#define IDC_FEATURE_KIND 330
#define IDC_FEATURE_SOCKET_LABEL 321
#define IDC_FEATURE_KIND_LABEL 331
#define IDC_FEATURE_FILTER_LABEL 311
#define IDC_FEATURES 4  // the main dialog's button to the feature view
#define IDM_COPY 0x7001      // the copy menu's entries, and Ctrl+C in a list
#define IDM_COPY_ALL 0x7002

#ifdef RC_INVOKED
// The predefined window classes by the ordinals the dialog manager knows them by; windres would
// otherwise store their names as strings.
#define CLASS_BUTTON 0x0080
#define CLASS_STATIC 0x0082
#define CLASS_LISTBOX 0x0083
#define CLASS_EDIT 0x0081
#define CLASS_COMBOBOX 0x0085
#endif
