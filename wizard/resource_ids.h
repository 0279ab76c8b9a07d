// Resource ids of instwiz.exe, shared by instwiz.rc and the code.
#ifndef WIZARD_RESOURCE_IDS_H
#define WIZARD_RESOURCE_IDS_H

// The wizard's icon, carried by every window class of the program.
#define IDI_WIZARD 1

// Control ids are declared by each window's header as `enum ControlId`,
// named after the window's controls (kLabel1, kCommand1, kDest, ...) and
// numbered in a hundred of the window's own, so that no two controls of the
// program share an id: setup 1xx, eula 2xx, setupform 3xx, fileexists 4xx,
// statusbar 5xx.

#endif
