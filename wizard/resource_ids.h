// Resource ids of instwiz.exe, shared by instwiz.rc and the code.
#ifndef WIZARD_RESOURCE_IDS_H
#define WIZARD_RESOURCE_IDS_H

// The wizard's icon, carried by every window class of the program.
#define IDI_WIZARD 1

#endif
