// Control ids shared by the dialog templates and the dialog code; plain defines, so the resource
// compiler reads them too.
#pragma once

#define IDC_TOPOLOGY 100
#define IDC_SUMMARY_LIST 110
#define IDC_REGISTER_LIST 200
#define IDC_SOCKET_LIST 240
